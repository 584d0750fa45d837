/*
 * Gives chip operations their common run frame and the helpers for building and sending commands.
 * callInt wraps the positional arguments in a RunArguments and passes it with the core to the
 * derived class's run, which fills command fields, sends them with send and may call other
 * operations through runOperation. Argument ownership hangs on how the run ends: RunArguments
 * deletes the marked ones on a normal return and none when an exception leaves.
 */
#include "core/facade/chipops/ChipOperation.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/facade/AckResult.h"
#include "core/facade/CptFactoryFacade.h"
#include "core/model/Conversions.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {
constexpr char kComponentLength[] = "ComponentLength";
}

// ------------------------------------------------------------ RunArguments

RunArguments::RunArguments(const Operation& operation, std::vector<Component*> given)
    : m_operation(operation), m_given(std::move(given)), m_uncaught(std::uncaught_exceptions())
{
}

// The count taken in the constructor is the baseline, not zero, so a run started while another
// exception is already unwinding still frees its arguments when it returns normally.
RunArguments::~RunArguments()
{
    // Unwinding: the run failed, the caller keeps its arguments.
    if (std::uncaught_exceptions() > m_uncaught)
        return;
    for (Component* component : m_frees)
        delete component;
}

Component* RunArguments::operator[](const std::string& name) const
{
    return m_given.at(m_operation.argumentIndex(name));
}

int RunArguments::value(const std::string& name) const { return chipops::valueOf((*this)[name]); }

void RunArguments::freeOnReturn(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        Component* argument = (*this)[name];
        // The same component may be passed under two names; listing it once keeps the destructor
        // from deleting it twice.
        if (std::find(m_frees.begin(), m_frees.end(), argument) == m_frees.end())
            m_frees.push_back(argument);
    }
}

std::unique_ptr<Component> RunArguments::copy(const std::string& name) const
{
    return std::make_unique<Component>(*(*this)[name]);
}

// ----------------------------------------------------------- ChipOperation

int ChipOperation::callInt(ArgRef target, ArgCursor& args)
{
    QelCore* core = target.as<QelCore>();
    if (core == nullptr)
        throw QelCmdModuleException("empty core in operation " + name());
    // Lives until run has returned, so run can use its arguments up to its last statement, even
    // those already marked with freeOnReturn.
    RunArguments arguments(*this, collectArguments(args));
    return run(*core, arguments);
}

int ChipOperation::number(const std::string& key) const { return toInt(attribute(key)); }

void ChipOperation::fillChipAddress(Component* command, const char* slaveKey) const
{
    if (attribute(slaveKey) == "1")
        chipops::writeField(command, "ChipAddress", static_cast<unsigned>(number("ChipAddress")));
}

// ------------------------------------------------------------------ chipops

namespace chipops {

const CptFactoryFacade& provider(const QelCore& core)
{
    const CptFactoryFacade* provider = core.componentProvider();
    if (provider == nullptr)
        throw QelCoreException("no component provider in core");
    return *provider;
}

// Any verdict other than ACK_OK gives false, while an error inside the exchange arrives as an
// exception from doCommand.
bool send(QelCore& core, Component* command, Component* ack) { return core.doCommand(command, ack) == ACK_OK; }

Component* field(const Component* command, const std::string& name)
{
    Component* sub = command->subComponent(name);
    if (sub == nullptr)
        throw QelCmdModuleException("There is no field " + name + " in command " + command->name());
    return sub;
}

unsigned fieldLength(const Component* field)
{
    // A negative length counts as 0, which keeps the conversion to unsigned from turning it into a
    // huge one.
    const int length = toInt(field->attribute(kComponentLength));
    return length > 0 ? static_cast<unsigned>(length) : 0;
}

void fillField(Component* command, const std::string& name, const Component* source)
{
    Component* target = field(command, name);
    Component::insertValue(source, target, 0, fieldLength(target));
}

void writeField(Component* command, const std::string& name, unsigned value)
{
    Component* target = field(command, name);
    Component::insertValue(value, target, 0, fieldLength(target));
}

void zeroField(Component* command, const std::string& name)
{
    Component* target = field(command, name);
    // The extra byte gives the blank component a valid pointer even when the field length is 0; it
    // is not counted in the length passed on.
    const std::vector<unsigned char> zeros(fieldLength(target) + 1, 0);
    const Component blank(name, zeros.data(), static_cast<int>(fieldLength(target)));
    Component::copyValue(&blank, target);
}

void copyIntoField(Component* command, const std::string& name, const std::vector<unsigned char>& bytes)
{
    // Returns before the field is looked up, so with no bytes a missing field does not throw.
    if (bytes.empty())
        return;
    const Component source(name, bytes.data(), static_cast<int>(bytes.size()));
    Component::insertValue(&source, field(command, name), 0, static_cast<unsigned>(bytes.size()));
}

void setAttr(SemiReflectionObj* object, const std::string& key, const std::string& value)
{
    // setAttribute changes only a key that exists and returns false otherwise, which is when the
    // key has to be added.
    if (!object->setAttribute(key, value))
        object->addAttribute(key, value);
}

int valueOf(Component* component) { return invokeMethod<int>(component, "value"); }

void print(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

std::unique_ptr<Component> isReport(bool on)
{
    return std::make_unique<Component>("\"IsReport\"", static_cast<char>(on ? 1 : 0), true);
}

int reportToOs(QelCore& core, bool on)
{
    // Held by a unique_ptr and passed as such, so runOperation gives it up once the operation has
    // returned, while a throw leaves it here to be deleted. Passing flag.get() instead would keep
    // ownership here after a normal return too.
    std::unique_ptr<Component> flag = isReport(on);
    return runOperation(core, "CTL_REPORT_TO_OS", flag);
}

} // namespace chipops

} // namespace Qel::Model
