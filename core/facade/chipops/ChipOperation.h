#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/Operation.h"

namespace Qel::Model {

// The arguments of one run of a chip operation, taken by name (the positions
// come from the database's Input and Output lists).
//
// Ownership: the arguments an operation frees (marked with freeOnReturn) are
// deleted when its run returns, on every return path. When the run throws,
// none is deleted and the caller keeps all of them, so a caller frees exactly
// what it still owns in either case.
class RunArguments {
public:
    RunArguments(const Operation& operation, std::vector<Component*> given);
    ~RunArguments();
    RunArguments(const RunArguments&) = delete;
    RunArguments& operator=(const RunArguments&) = delete;

    // The argument of that name; an undeclared name throws the operation's
    // "There is no such argument(...)".
    Component* operator[](const std::string& name) const;
    // The argument's bytes as a number, through its "value" method.
    int value(const std::string& name) const;
    void freeOnReturn(std::initializer_list<const char*> names);
    // A deep copy to hand on to another operation, which frees it when it
    // returns (see runOperation).
    std::unique_ptr<Component> copy(const std::string& name) const;

private:
    const Operation& m_operation;
    std::vector<Component*> m_given;
    std::vector<Component*> m_frees; // in the order marked, each once
    int m_uncaught;
};

// Base of the operations of both chip families: the run collects the
// arguments and hands them to run() together with the core the operation was
// called on. Commands are the operation's own prototypes ("Kez_86",
// "Vyl_ACK_64B", ...) and are changed in place: attributes set on them stay
// for later runs.
class ChipOperation : public Operation {
public:
    using Operation::Operation;

    int callInt(ArgRef target, ArgCursor& args) final;

protected:
    virtual int run(QelCore& core, RunArguments& args) = 0;

    // The attribute read as a number (0 when it is not one).
    int number(const std::string& key) const;
    // Writes the int value of the ChipAddress attribute into the command's
    // ChipAddress field when the attribute slaveKey ("IsReadSlave" or
    // "RelateToSlave") is "1"; otherwise nothing.
    void fillChipAddress(Component* command, const char* slaveKey) const;
};

namespace chipops {

// The core's component provider; a core without one (not booted) throws.
const CptFactoryFacade& provider(const QelCore& core);

// One step of a run: the command with its acknowledgement; true on ACK_OK.
bool send(QelCore& core, Component* command, Component* ack);

// The named field of a command; a missing one throws.
Component* field(const Component* command, const std::string& name);
// The field's ComponentLength attribute.
unsigned fieldLength(const Component* field);
// Copies the first ComponentLength bytes of source into the field at 0.
void fillField(Component* command, const std::string& name, const Component* source);
// Writes the number with the field's ComponentLength and byte order.
void writeField(Component* command, const std::string& name, unsigned value);
// The field's bytes become `length` zeros (its ComponentLength by default).
void zeroField(Component* command, const std::string& name);
// Copies bytes into the field at index 0.
void copyIntoField(Component* command, const std::string& name, const std::vector<unsigned char>& bytes);
// Sets an attribute, replacing the value it has (the database's rows carry
// most of them already) or adding it.
void setAttr(SemiReflectionObj* object, const std::string& key, const std::string& value);
// A number through the component's "value" method.
int valueOf(Component* component);

// Writes text to standard output at once (progress dots stay in step with
// the transfer).
void print(const std::string& text);

// How runOperation passes an argument: a plain pointer stays the caller's
// (data that receives an answer); a unique_ptr is handed on, so it is
// released when the operation returns and still deletes the component when
// the operation throws.
inline Component* argumentPointer(Component* component) { return component; }
inline Component* argumentPointer(std::unique_ptr<Component>& component) { return component.get(); }
inline void handedOn(Component*) {}
inline void handedOn(std::unique_ptr<Component>& component) { component.release(); }

// Runs another operation of the core by name and returns its result.
template <typename... A>
int runOperation(QelCore& core, const char* name, A&&... args)
{
    const int result = doOperation(&core, name, argumentPointer(args)...);
    (handedOn(args), ...);
    return result;
}

// Runs the core's operation `inner` as a slave operation: its slave
// attribute becomes "1" and its ChipAddress attribute the chip in decimal;
// both get their texts back when `call` returns (not when it throws).
template <typename F>
int runAsSlave(QelCore& core, const char* inner, const char* slaveKey, int chip, F&& call)
{
    const std::string slave = core.operationAttr(inner, slaveKey);
    const std::string chipText = core.operationAttr(inner, "ChipAddress");
    core.setOperationAttr(slaveKey, "1", inner);
    core.setOperationAttr("ChipAddress", std::to_string(chip), inner);
    const int result = call();
    core.setOperationAttr(slaveKey, slave, inner);
    core.setOperationAttr("ChipAddress", chipText, inner);
    return result;
}

// A one-byte IsReport component for CTL_REPORT_TO_OS (its name carries the
// double quotes).
std::unique_ptr<Component> isReport(bool on);
// CTL_REPORT_TO_OS with a new IsReport component.
int reportToOs(QelCore& core, bool on);

} // namespace chipops

} // namespace Qel::Model
