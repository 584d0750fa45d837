#pragma once

#include <string>

#include "core/model/Component.h"
#include "core/model/Method.h"

// The command model's methods: serialisation of a component tree into the
// bytes of a request and back, field values, and the time-out and length
// fields of a command. The checksum methods are in CrcMethods.h.
namespace Qel::Model {

// Writes the component tree into the serial-data component (looked at).
// A composite first fills its time-out and length fields, then serialises its
// sub-components in name order, then fills its checksum fields.
class Serialize : public Method {
public:
    Serialize(Method* crc, Method* calculateTimeout, Method* copyLength);
    ~Serialize() override;
    int callInt(ArgRef target, ArgCursor& args) override;

private:
    Method* m_crc;
    Method* m_calculateTimeout;
    Method* m_copyLength;
};

// Reads the component tree back from the serial-data component (taken).
class Deserialize : public Method {
public:
    Deserialize();
    int callInt(ArgRef target, ArgCursor& args) override;
};

// The component's first "ComponentLength" bytes as an unsigned number, most
// significant first when "BigEndian" is "1".
class Value : public Method {
public:
    Value();
    char callChar(ArgRef target, ArgCursor& args) override;
    short callShort(ArgRef target, ArgCursor& args) override;
    int callInt(ArgRef target, ArgCursor& args) override;

    static unsigned int compute(const Component* component);
};

// Writes the command's "Timeout" attribute into its "Timeout" field.
class CalculateTimeout : public Method {
public:
    CalculateTimeout();
    int callInt(ArgRef target, ArgCursor& args) override;
};

// Fills the command's "Length", "Length2Byte" and "Length4Byte" fields.
class CopyLength : public Method {
public:
    CopyLength();
    int callInt(ArgRef target, ArgCursor& args) override;
};

// The number of bytes of a command that carry data.
class GetValidLength : public Method {
public:
    GetValidLength();
    int callInt(ArgRef target, ArgCursor& args) override;
};

namespace detail {
// The target as a Component; a null or foreign target throws.
Component* componentTarget(ArgRef target);
// The sub-component `name` of `command`; throws "empty target object in method" when absent.
Component* requireSub(const Component* command, const std::string& name);
// Value of sub-component `name` (the "value" method, as an int).
int subValue(const Component* command, const std::string& name);
// The serial-data argument: looked at or taken; null or missing throws `message`.
Component* serialArgument(ArgCursor& args, bool take, const char* message);
} // namespace detail

} // namespace Qel::Model
