/*
 * Turns typed text into a list of numbers, and counts rows in a set of texts. expandPinOrder cuts
 * the text at separators, reads each token with readNumber, tests the limits against the length
 * the list would reach, and only then appends. A refusal returns at once with an empty list, so no
 * partial expansion gets out.
 */
#include "app/model/images/PinOrderText.h"

#include <cctype>
#include <climits>

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n';
}

// Reads a decimal int (optional sign) at s[i]; false when there is none or it
// does not fit an int.
bool readNumber(const std::string& s, size_t& i, long long& out)
{
    size_t j = i;
    bool negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
        negative = s[j] == '-';
        ++j;
    }
    if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j])))
        return false;
    long long v = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        v = v * 10 + (s[j] - '0');
        // Checked after each digit, so v cannot overflow however many digits follow. INT_MAX + 1
        // passes here because with a minus sign it is INT_MIN; without one, the test after the
        // loop refuses it.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++j;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = v;
    i = j;
    return true;
}

} // namespace

PinOrderResult expandPinOrder(const std::string& text, const std::vector<PinOrderLimit>& limits)
{
    PinOrderResult r;
    bool anyToken = false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        if (i >= text.size())
            break;
        size_t end = i;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        const std::string token = text.substr(i, end - i);
        i = end;
        anyToken = true;

        size_t p = 0;
        long long a = 0;
        if (!readNumber(token, p, a)) {
            r.status = PinOrderResult::Refused;
            r.message = "Not a valid format \"a~b\".";
            r.list.clear();
            return r;
        }
        long long b = a;
        if (p < token.size() && token[p] == '~') {
            size_t q = p + 1;
            long long second = 0;
            if (readNumber(token, q, second))
                b = second;
        }
        // Both ends count: "5~3" adds 5 - 3 + 1 = 3 numbers, a lone "7" adds 0 + 1 = 1.
        const long long added = (a <= b ? b - a : a - b) + 1;
        const long long length = static_cast<long long>(r.list.size()) + added;
        for (const PinOrderLimit& limit : limits) {
            if (length > limit.maxLength) {
                r.status = PinOrderResult::Refused;
                r.message = limit.message;
                r.list.clear();
                return r;
            }
        }
        if (a <= b)
            for (long long v = a; v <= b; ++v)
                r.list.push_back(static_cast<int>(v));
        else
            for (long long v = a; v >= b; --v)
                r.list.push_back(static_cast<int>(v));
    }
    r.status = anyToken ? PinOrderResult::Ok : PinOrderResult::NoTokens;
    return r;
}

int countRows(const std::vector<std::string>& texts)
{
    int n = 0;
    // For "a", "", "b", "", "" the result is 3: the first empty text counts because "b" follows
    // it, the last two do not.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].empty())
            ++n;
        else if (i + 1 < texts.size() && !texts[i + 1].empty())
            ++n;
    }
    return n;
}
