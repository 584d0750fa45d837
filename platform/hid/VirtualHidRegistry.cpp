/*
 * Turns controller files into virtual controllers and keeps the process-wide list of them. Text
 * passes through withoutComment and parseLine into one config a line, and loadFile hands the
 * configs to add only after the last line has parsed. m_mutex guards the list, the ordinal counter
 * and the remembered answer of loadFileOnce. It is not recursive, so a method that holds it must
 * not call another that locks it. Controllers are handed out as shared pointers and so outlive
 * their removal from the list while somebody still uses them.
 */
#include "platform/hid/VirtualHidRegistry.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/Files.h"
#include "platform/hid/VirtualHidPort.h"

namespace platform {

namespace {

// Takes hexadecimal digits alone, with no sign, blank or "0x". value is written only on success,
// so the caller's default survives a failure.
bool parseHex(const std::string& text, unsigned max, unsigned& value)
{
    // Eight digits fill 32 bits at most, so v cannot overflow before it is compared with max.
    if (text.empty() || text.size() > 8)
        return false;
    unsigned long v = 0;
    for (char c : text) {
        const int d = (c >= '0' && c <= '9') ? c - '0'
                      : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                               : -1;
        if (d < 0)
            return false;
        v = v * 16 + static_cast<unsigned long>(d);
    }
    if (v > max)
        return false;
    value = static_cast<unsigned>(v);
    return true;
}

bool parseDecimal(const std::string& text, unsigned max, unsigned& value)
{
    // The digit check and the limit of nine digits come before std::stoul, which would throw on
    // text without a number or on one out of range.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long v = std::stoul(text);
    if (v > max)
        return false;
    value = static_cast<unsigned>(v);
    return true;
}

// "0a:63,0c:0" -> items.
bool parseItems(const std::string& text, std::vector<ReportItem>& items)
{
    std::istringstream in(text);
    std::string one;
    // An empty text gives no items and still succeeds. An empty piece between two commas has no
    // colon and fails. "0a:63" becomes id 10 with length 63, since the id is hexadecimal and the
    // length decimal.
    while (std::getline(in, one, ',')) {
        const auto colon = one.find(':');
        unsigned id = 0, length = 0;
        if (colon == std::string::npos || !parseHex(one.substr(0, colon), 0xFF, id)
            || !parseDecimal(one.substr(colon + 1), 0xFFFF, length))
            return false;
        items.push_back({static_cast<int>(id), static_cast<int>(length)});
    }
    return true;
}

// A comment runs from a '#' at the start of the line or after a blank (a
// location text such as "Port_#0001" keeps its '#').
std::string withoutComment(const std::string& line)
{
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// One line of a controller file; false with the reason when it is wrong.
bool parseLine(const std::string& line, VirtualControllerConfig& config, std::string& why)
{
    std::istringstream words(line);
    std::string kind;
    // The caller has already skipped blank lines, so there is a first word to read. A carriage
    // return at the end of the line counts as a blank here and does not stick to the last word.
    words >> kind;
    const auto k = kindFromName(kind);
    if (!k) {
        why = "unknown controller kind '" + kind + "'";
        return false;
    }
    config.kind = *k;
    std::optional<unsigned> port, hub;
    std::string word;
    while (words >> word) {
        // The split is at the first '=', so a value may hold further ones. It cannot hold a blank,
        // because the words were separated at blanks before.
        const auto eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
        if (eq == std::string::npos) {
            why = "expected key=value, not '" + word + "'";
            return false;
        }
        unsigned n = 0;
        bool ok = true;
        if (key == "vid" || key == "pid") {
            // On a bad number n is still 0 and goes into the field. That does no harm, as loadFile
            // drops the whole config when the line fails.
            ok = parseHex(value, 0xFFFF, n);
            (key == "vid" ? config.vid : config.pid) = static_cast<std::uint16_t>(n);
        } else if (key == "port" || key == "hub") {
            ok = parseDecimal(value, 9999, n);
            (key == "port" ? port : hub) = n;
        } else if (key == "location") {
            config.location1 = value;
        } else if (key == "location2") {
            config.location2 = value;
        } else if (key == "com") {
            // "none" turns the port off and leaves comNumber alone. A number is checked for its
            // range but kept as the text that was written, leading zeros included.
            config.comPort = value != "none";
            ok = value == "none" || parseDecimal(value, 99999, n);
            if (ok && config.comPort)
                config.comNumber = value;
        } else if (key == "input" || key == "output" || key == "feature") {
            std::vector<ReportItem> items;
            ok = parseItems(value, items);
            (key == "input" ? config.input : key == "output" ? config.output : config.feature) = items;
        } else {
            why = "unknown key '" + key + "'";
            return false;
        }
        if (!ok) {
            why = "bad value in '" + word + "'";
            return false;
        }
    }
    // Done after the loop so that port and hub win over location= wherever they stand in the line.
    // One of them is enough and the other counts as 0: port=3 alone gives "Port_#0003.Hub_#0000".
    // Both are at most 9999, so the text has 20 characters and fits the buffer.
    if (port || hub) {
        char text[40];
        std::snprintf(text, sizeof text, "Port_#%04u.Hub_#%04u", port.value_or(0), hub.value_or(0));
        config.location1 = text;
    }
    return true;
}

} // namespace

VirtualHidRegistry& VirtualHidRegistry::instance()
{
    static VirtualHidRegistry registry;
    return registry;
}

std::shared_ptr<VirtualController> VirtualHidRegistry::add(const VirtualControllerConfig& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counter only goes up, and neither remove nor clear sets it back. A path is therefore not
    // given out twice, and an old path cannot reach a newer controller.
    const int ordinal = m_nextOrdinal++;
    auto controller = std::make_shared<VirtualController>(
        config, std::string(VirtualHidPort::kPathPrefix) + std::to_string(ordinal), ordinal);
    m_controllers.push_back(controller);
    return controller;
}

// Takes no lock itself, since the add it calls does.
std::shared_ptr<VirtualController> VirtualHidRegistry::add(ControllerKind kind)
{
    VirtualControllerConfig config;
    config.kind = kind;
    return add(config);
}

bool VirtualHidRegistry::remove(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_controllers.begin(), m_controllers.end(),
                           [&path](const auto& c) { return c->path() == path; });
    if (it == m_controllers.end())
        return false;
    m_controllers.erase(it);
    return true;
}

void VirtualHidRegistry::clear()
{
    // Declared outside the locked block so that the controllers are released after the mutex is
    // free. Forgetting the loaded file as well lets loadFileOnce read it again after a clear.
    std::vector<std::shared_ptr<VirtualController>> gone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_controllers);
        m_loadedFile.clear();
        m_loadedOk = false;
        m_loadError.clear();
    }
}

std::shared_ptr<VirtualController> VirtualHidRegistry::find(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& c : m_controllers)
        if (c->path() == path)
            return c;
    return nullptr;
}

std::vector<std::shared_ptr<VirtualController>> VirtualHidRegistry::controllers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controllers;
}

std::vector<RawHidInterface> VirtualHidRegistry::list() const
{
    std::vector<RawHidInterface> found;
    // controllers() returns a copy, so describe() runs without the registry's mutex, and a
    // controller removed meanwhile stays alive until the loop ends.
    for (const auto& c : controllers())
        found.push_back(c->describe());
    return found;
}

bool VirtualHidRegistry::loadFile(const std::string& file, std::string* error)
{
    std::string text;
    if (!readTextFile(file, text)) {
        if (error)
            *error = file + ": cannot be read";
        return false;
    }
    std::vector<VirtualControllerConfig> configs;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = withoutComment(line);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        VirtualControllerConfig config;
        std::string why;
        if (!parseLine(line, config, why)) {
            if (error)
                *error = file + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        // Only collected here: adding at once would leave the earlier controllers in the list when
        // a later line is wrong.
        configs.push_back(config);
    }
    for (const auto& config : configs)
        add(config)->setLogging(false); // nobody reads their log
    return true;
}

bool VirtualHidRegistry::loadFileOnce(const std::string& file, std::string* error)
{
    {
        // The lock ends with this block because loadFile goes on to add, which takes the same
        // mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_loadedFile == file) {
            if (error)
                *error = m_loadError;
            return m_loadedOk;
        }
    }
    std::string why;
    const bool ok = loadFile(file, &why);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A failure is remembered like a success, so asking again for the same file gives the same
    // error without reading it.
    m_loadedFile = file;
    m_loadedOk = ok;
    m_loadError = why;
    if (error)
        *error = why;
    return ok;
}

std::vector<RawHidInterface> VirtualHidEnumerator::list() const
{
    return VirtualHidRegistry::instance().list();
}

} // namespace platform
