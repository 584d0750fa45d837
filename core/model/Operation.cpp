/*
 * Keeps an operation's declared arguments and its command prototypes in two maps by name, and
 * turns the arguments of a call into a list of Components. Lookups of undeclared names throw, with
 * the operation's name in the message, while the add methods report a duplicate by returning
 * false.
 */
#include "core/model/Operation.h"

#include <cstdio>

#include "core/model/OwnedMap.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

Operation::Operation(const std::string& name) : Method(name), SemiReflectionObj(name) {}

Operation::~Operation() { ownedmap::deleteAll(m_commands); }

// Both base classes have a name(), so without this one a plain name() call on an Operation would
// be ambiguous.
std::string Operation::name() const { return Method::name(); }

bool Operation::addArgument(const std::string& name, unsigned position) {
    return m_arguments.emplace(name, position).second;
}

bool Operation::addCommand(const std::string& name, Component* command) {
    if (command == nullptr || m_commands.find(name) != m_commands.end()) return false;
    m_commands.emplace(name, command);
    return true;
}

const std::map<std::string, unsigned>& Operation::arguments() const { return m_arguments; }

unsigned Operation::argumentIndex(const std::string& name) const {
    auto it = m_arguments.find(name);
    if (it == m_arguments.end())
        throw QelCmdModuleException("There is no such argument(" + name + ") in operation(" + this->name() + ")");
    return it->second;
}

Component* Operation::command(const std::string& name) const {
    auto it = m_commands.find(name);
    if (it == m_commands.end())
        throw QelCmdModuleException("There is no such command(" + name + ") in operation(" + this->name() + ")");
    return it->second;
}

// Only the number of declared arguments counts here, not their stored positions: with three
// declared, three are taken and index 0 holds the first one passed. The pointers stay the
// caller's; on a throw those already collected are dropped, not deleted.
std::vector<Component*> Operation::collectArguments(ArgCursor& args) const {
    const std::string failure = "!parse argument fail in " + name();
    std::vector<Component*> collected;
    collected.reserve(m_arguments.size());
    for (std::size_t i = 0; i < m_arguments.size(); ++i) {
        // The cursor knows how many arguments the caller passed: too few is
        // the same failure as a null one, never a read of garbage.
        if (args.atEnd()) throw QelCmdModuleException(failure);
        Component* argument = nullptr;
        try {
            argument = args.take<Component>();
        } catch (const QelCmdModuleException& e) {
            // Keeps the cursor's own reason in brackets behind the common failure text.
            throw QelCmdModuleException(failure + " (" + e.what() + ")");
        }
        if (argument == nullptr) throw QelCmdModuleException(failure);
        collected.push_back(argument);
    }
    return collected;
}

void Operation::print(const std::string& text) { std::printf("%s\n", text.c_str()); }

} // namespace Qel::Model
