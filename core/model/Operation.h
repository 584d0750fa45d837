#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/ArgCursor.h"
#include "core/model/Component.h"
#include "core/model/MalvekExport.h"
#include "core/model/Method.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {

// Base of the named device operations. An operation is a Method (its run is
// callInt with the core as target) and a SemiReflectionObj (its settings are
// attributes). It knows the positions of its arguments and owns the command
// prototypes it sends.
class Operation : public Method, public SemiReflectionObj {
public:
    explicit Operation(const std::string& name);
    ~Operation() override;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    std::string name() const;

    // false (no change) when the name is declared already.
    bool addArgument(const std::string& name, unsigned position);
    // Takes ownership; false (not taken) when the name exists or command is null.
    bool addCommand(const std::string& name, Component* command);

    const std::map<std::string, unsigned>& arguments() const;
    // Throws "There is no such argument(<name>) in operation(<op>)".
    unsigned argumentIndex(const std::string& name) const;
    // Throws "There is no such command(<name>) in operation(<op>)".
    Component* command(const std::string& name) const;

    // Takes one Component argument per declared argument, in call order.
    // A null, missing or non-Component argument throws
    // "!parse argument fail in <op>".
    std::vector<Component*> collectArguments(ArgCursor& args) const;

    // Writes the text and a line feed to standard output.
    static void print(const std::string& text);

private:
    std::map<std::string, unsigned> m_arguments;
    std::map<std::string, Component*> m_commands;
};

} // namespace Qel::Model
