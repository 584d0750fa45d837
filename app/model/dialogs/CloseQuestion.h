#pragma once

// The question a window asks before it closes while loaded images hold
// changes that no save has taken: closing deletes their working copies, and
// the changes with them.

#include "app/model/UserPrompt.h"

#include <string>
#include <vector>

namespace closequestion {

// "The images <names> have changes that are not saved. Close anyway?", the
// names joined by ", ", each once; for one name "The image <name> has changes
// that are not saved. Close anyway?".
std::string text(const std::vector<std::string>& names);

// True when the window may close: no image is named, or the user answers
// Yes to the question, whose default button is No.
bool mayClose(UserPrompt& prompt, const std::vector<std::string>& unsavedNames);

} // namespace closequestion
