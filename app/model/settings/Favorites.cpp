/*
 * Turns a list of names into one "#"-separated text and back; nothing is escaped, so a name must
 * not contain "#" itself.
 */
#include "app/model/settings/Favorites.h"

namespace favorites {

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> names;
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#') {
            names.push_back(name);
            name.clear();
        } else {
            name += text[i];
        }
        // In "A#" the last character pushes twice: A at the "#", then the empty name here.
        if (i + 1 == text.size())
            names.push_back(name);
    }
    return names;
}

std::string join(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += '#';
        text += names[i];
    }
    return text;
}

} // namespace favorites
