#pragma once

// The favourites as [Configuration] MyFavorite keeps them: the names joined
// by "#".

#include <string>
#include <vector>

namespace favorites {

// Splits the saved text into names: a "#" ends a name (kept even when
// empty) and starts the next; the text's last character also ends the name
// being collected. So "Gain#Offset" gives Gain and Offset, "Gain#" gives
// Gain and an empty name, and "" gives no names.
std::vector<std::string> split(const std::string& text);

// The names joined with "#", none after the last; empty for no names. The
// text grows with the names: nothing is cut.
std::string join(const std::vector<std::string>& names);

} // namespace favorites
