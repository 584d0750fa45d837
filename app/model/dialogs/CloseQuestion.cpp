#include "app/model/dialogs/CloseQuestion.h"

#include <algorithm>

namespace closequestion {

std::string text(const std::vector<std::string>& names)
{
    // The same image may be loaded twice (in two windows' groups, or twice in
    // one window): it is named once.
    std::vector<std::string> once;
    for (const std::string& name : names) {
        if (std::find(once.begin(), once.end(), name) == once.end())
            once.push_back(name);
    }
    if (once.size() == 1)
        return "The image " + once.front() + " has changes that are not saved. Close anyway?";
    std::string joined;
    for (const std::string& name : once)
        joined += (joined.empty() ? "" : ", ") + name;
    return "The images " + joined + " have changes that are not saved. Close anyway?";
}

bool mayClose(UserPrompt& prompt, const std::vector<std::string>& unsavedNames)
{
    // Enter keeps the window and the changes.
    return unsavedNames.empty()
           || prompt.ask(text(unsavedNames), PromptButtons::YesNoDefaultNo) == PromptAnswer::Yes;
}

} // namespace closequestion
