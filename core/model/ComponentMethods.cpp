/*
 * Turns component trees into serial bytes and back, driven by the text attributes of their fields.
 * Serialize walks a command: it has the timeout and length fields filled in, lets the
 * sub-components write themselves at their own StartAddr, and runs the checksum method last.
 * Deserialize walks the same kind of tree in the other direction, and Value reads a field's bytes
 * as a number, which CopyLength uses in turn. The methods share the serial component through the
 * argument cursor, so whether one peeks or takes decides what the next one finds.
 */
#include "core/model/ComponentMethods.h"

#include <vector>

#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {
constexpr char kStartAddr[] = "StartAddr";
constexpr char kComponentLength[] = "ComponentLength";
constexpr char kBigEndian[] = "BigEndian";
constexpr char kTimeout[] = "Timeout";
constexpr char kLength[] = "Length";
constexpr char kLength2Byte[] = "Length2Byte";
constexpr char kLength4Byte[] = "Length4Byte";
constexpr char kDefaultValue[] = "DefaultValue";

// Replaces the bytes of `target` by `bytes`.
void setBytes(Component* target, const std::vector<unsigned char>& bytes) {
    // The Component constructor throws on null data, and an empty vector may hand out a null
    // pointer. This placeholder gives it a valid address, of which zero bytes are copied.
    static const unsigned char none = 0;
    const Component source(target->name(), bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
    Component::copyValue(&source, target);
}

// Makes a 4-byte image of `value` the bytes of `field` and copies its first
// "ComponentLength" bytes into the serial data at the field's "StartAddr".
// The byte order is big-endian unless the field's "BigEndian" is exactly "0".
void writeFourByteField(Component* field, int value, Component* serial) {
    const bool bigEndian = field->attribute(kBigEndian) != "0";
    // The image has four bytes whatever the field's own length: 1000 becomes 00 00 03 E8 in
    // big-endian order. It also stays in the field, so a later serialize of that field writes the
    // same bytes again.
    const Component image(field->name(), value, bigEndian);
    Component::copyValue(&image, field);
    const int start = toInt(field->attribute(kStartAddr));
    const int length = toInt(field->attribute(kComponentLength));
    if (length < 0 || length > 4)
        throw QelCmdModuleException("field " + field->name() + " has a length of " + std::to_string(length) +
                                    ", a 4-byte value can't fill it");
    if (start < 0)
        throw QelCmdModuleException(field->name() + " : the target serial data doesn't have enough space for serial");
    Component::insertValue(field, serial, static_cast<unsigned>(start), static_cast<unsigned>(length));
}

// Writes `value` into `field` at index 0 with its length and byte order.
void writeLengthField(Component* field, int value) {
    const int count = fromString<int>(field->attribute(kComponentLength));
    // Only the field's own bytes change here. They reach the serial data when the field itself is
    // serialized, so this has to happen before that.
    Component::insertValue(static_cast<unsigned>(value), field, 0, static_cast<unsigned>(count));
}
} // namespace

namespace detail {

Component* componentTarget(ArgRef target) {
    Component* c = target.as<Component>();
    if (c == nullptr) throw QelCmdModuleException("empty target object in method");
    return c;
}

Component* requireSub(const Component* command, const std::string& name) {
    Component* sub = command->subComponent(name);
    if (sub == nullptr) throw QelCmdModuleException("empty target object in method");
    return sub;
}

int subValue(const Component* command, const std::string& name) {
    return invokeMethod<int>(command->subComponent(name), "value");
}

// With take false the argument stays in the cursor for the next method that gets the same args. A
// missing and a null argument both give the caller's message, while one of another type throws the
// cursor's own mismatch error.
Component* serialArgument(ArgCursor& args, bool take, const char* message) {
    if (args.atEnd()) throw QelCmdModuleException(message);
    Component* serial = take ? args.take<Component>() : args.peek<Component>();
    if (serial == nullptr) throw QelCmdModuleException(message);
    return serial;
}

} // namespace detail

// ---------------------------------------------------------------- Serialize

Serialize::Serialize(Method* crc, Method* calculateTimeout, Method* copyLength)
    : Method("serialize"), m_crc(crc), m_calculateTimeout(calculateTimeout), m_copyLength(copyLength) {}

// The three helper methods are owned here, so a caller must pass separate heap objects and not
// delete them. callInt uses all three without a null check once a component has sub-components.
Serialize::~Serialize() {
    delete m_crc;
    delete m_calculateTimeout;
    delete m_copyLength;
}

int Serialize::callInt(ArgRef target, ArgCursor& args) {
    // Peeked, not taken: the timeout, length and checksum methods below receive the same cursor
    // and look for the serial data at the same position.
    Component* serial = detail::serialArgument(args, false, "get serial data fail in serialize");
    Component* component = detail::componentTarget(target);

    if (!component->listSubComponent().empty()) {
        // Both helpers run before the loop because they change the bytes of fields that the loop
        // then copies out. Their results are ignored, so the -1 for a command without such a field
        // does not stop the serialization.
        m_calculateTimeout->invoke<int>(target, args);
        m_copyLength->invoke<int>(target, args);
        for (const std::string& name : component->listSubComponent())
            invokeMethod<int>(component->subComponent(name), m_name, serial);
        // The checksum method comes last, when the sub-components have already written their bytes
        // to the serial data.
        m_crc->invoke<int>(target, args);
        return 0;
    }

    // The wider type keeps start + length from overflowing: a start of 2147483647 with a length of
    // 1 is compared as 2147483648 and refused.
    const long long start = fromString<int>(component->attribute(kStartAddr));
    const long long length = fromString<int>(component->attribute(kComponentLength));
    if (start < 0 || length < 0 || static_cast<long long>(serial->size()) < start + length)
        throw QelCmdModuleException(component->name() +
                                    " : the target serial data doesn't have enough space for serial");
    Component::insertValue(component, serial, static_cast<unsigned>(start), static_cast<unsigned>(length));
    return 0;
}

// -------------------------------------------------------------- Deserialize

Deserialize::Deserialize() : Method("deserialize") {}

int Deserialize::callInt(ArgRef target, ArgCursor& args) {
    Component* serial = detail::serialArgument(args, true, "get serial data fail in deserialize");
    Component* component = detail::componentTarget(target);

    if (!component->listSubComponent().empty()) {
        // The order of the names does not matter for the layout, since a leaf reads from its own
        // StartAddr. If a later field throws, the earlier ones already hold their new bytes.
        for (const std::string& name : component->listSubComponent())
            invokeMethod<int>(component->subComponent(name), m_name, serial);
        return 0;
    }

    const int start = fromString<int>(component->attribute(kStartAddr));
    const int length = fromString<int>(component->attribute(kComponentLength));
    std::vector<unsigned char> bytes;
    // The bytes are gathered first, so a read past the end of the serial data throws before this
    // field changes. A negative start becomes a huge unsigned index and throws in the same way; a
    // length of 0 or less leaves the field empty.
    for (int i = 0; i < length; ++i)
        bytes.push_back(serial->data(static_cast<unsigned>(start) + static_cast<unsigned>(i)));
    setBytes(component, bytes);
    return 0;
}

// -------------------------------------------------------------------- Value

Value::Value() : Method("value") {}

unsigned int Value::compute(const Component* component) {
    const int count = fromString<int>(component->attribute(kComponentLength));
    if (count > 4 || count < 0)
        throw QelCmdModuleException("Can't value component which has legnth great than unsigned int");
    const bool bigEndian = component->attribute(kBigEndian) == "1";
    // The bytes 12 34 give 0x1234 in big-endian order and 0x3412 otherwise. A length of 0 gives 0,
    // and a field holding fewer bytes than its ComponentLength throws in data().
    unsigned int result = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned int byte = component->data(static_cast<unsigned>(i));
        if (bigEndian)
            result = (result << 8) | byte;
        else
            result |= byte << (8 * i);
    }
    return result;
}

char Value::callChar(ArgRef target, ArgCursor&) {
    return static_cast<char>(compute(detail::componentTarget(target)) & 0xFFu);
}

short Value::callShort(ArgRef target, ArgCursor&) {
    return static_cast<short>(compute(detail::componentTarget(target)) & 0xFFFFu);
}

// A four-byte field with its top bit set comes out negative: FF FF FF FF reads as -1.
int Value::callInt(ArgRef target, ArgCursor&) { return static_cast<int>(compute(detail::componentTarget(target))); }

// --------------------------------------------------------- CalculateTimeout

CalculateTimeout::CalculateTimeout() : Method("") {}

int CalculateTimeout::callInt(ArgRef target, ArgCursor& args) {
    Component* command = detail::componentTarget(target);
    // The same key names two things: the sub-component that receives the bytes and, further down,
    // the command's attribute that holds the value.
    Component* field = command->subComponent(kTimeout);
    if (field == nullptr) return -1;
    Component* serial = detail::serialArgument(args, false, "get serial data fail in calculateTimeout");

    const std::string timeout = command->attribute(kTimeout);
    if (timeout.empty()) throw QelCoreException("Can't get timeout of component(" + command->name() + ")");
    writeFourByteField(field, toInt(timeout), serial);
    return 0;
}

// --------------------------------------------------------------- CopyLength

CopyLength::CopyLength() : Method("copyLength") {}

int CopyLength::callInt(ArgRef target, ArgCursor& args) {
    Component* command = detail::componentTarget(target);
    Component* length = command->subComponent(kLength);
    Component* length2 = command->subComponent(kLength2Byte);
    Component* length4 = command->subComponent(kLength4Byte);
    if (length == nullptr && length2 == nullptr && length4 == nullptr) return -1;

    const std::string commandId = command->attribute("CommandID");
    const std::string os = command->attribute("OS");
    const std::string interface = command->attribute("Interface");
    const int variableLen = toInt(command->attribute("VariableLen"));

    // Length must be settled before the Length4Byte block, which may read it back through "value".
    // With a VariableLen of 5 and a DefaultValue of 4 the field becomes 9.
    if (length != nullptr && command->attribute("HasVariableLen") == "1")
        writeLengthField(length, variableLen + toInt(length->attribute(kDefaultValue)));

    if (length4 != nullptr) {
        if (os != "Linux") throw QelCoreException("Only Linux need copy extra length");
        Component* serial = detail::serialArgument(args, false, "get serial data fail in copyLength");
        const int abs = toInt(command->attribute("ABSLength"));
        // The Timeout sub-component is required whenever Length4Byte exists, even in the cases
        // below that do not use its length.
        const int t = toInt(detail::requireSub(command, kTimeout)->attribute(kComponentLength));
        const int l4 = toInt(length4->attribute(kComponentLength));
        const std::string deviceId = command->attribute("DeviceID");
        int value = 0;
        // Three ways to get the count. Incoming commands and Vyl over HID_USB take the whole frame
        // less the two prefix fields: an ABSLength of 72 with 4 bytes each gives 64. Outgoing Kez
        // commands take the low byte of Length as a signed number plus one, so 0x3F gives 64 and
        // 0xFF gives 0. The rest use the value of Length as it stands.
        if (command->attribute("Direction").find("IN") != std::string::npos)
            value = abs - l4 - t;
        else if (deviceId == "Kez")
            value = static_cast<signed char>(invokeMethod<char>(length, "value")) + 1;
        else if (deviceId == "Vyl" && interface == "HID_USB")
            value = abs - l4 - t;
        else
            value = invokeMethod<int>(length, "value");
        writeFourByteField(length4, value, serial);
    }

    if (length2 != nullptr) {
        // Over HID_I2C on Windows the field counts the variable bytes alone; over I2C its
        // DefaultValue is added, so 10 variable bytes and a default of 2 give 12. In other cases
        // the field keeps its bytes.
        if ((commandId == "Kez_84" || commandId == "Vyl_84_64B") && os == "Windows" && interface == "HID_I2C")
            writeLengthField(length2, variableLen);
        else if (commandId == "Kez_84" && interface == "I2C")
            writeLengthField(length2, variableLen + toInt(length2->attribute(kDefaultValue)));
    }
    return 0;
}

// ----------------------------------------------------------- GetValidLength

GetValidLength::GetValidLength() : Method("getValidLength") {}

int GetValidLength::callInt(ArgRef target, ArgCursor&) {
    Component* command = detail::componentTarget(target);
    // Here the length is the sum of three parts instead of the fixed ABSLength: a DefaultValue of
    // 2, a register of 2 bytes and a VariableLen of 20 give 24.
    if (command->attribute("CommandID") == "Kez_84" && command->attribute("Interface") == "I2C") {
        return toInt(detail::requireSub(command, kLength2Byte)->attribute(kDefaultValue)) +
               toInt(detail::requireSub(command, "I2CRegister")->attribute(kComponentLength)) +
               toInt(command->attribute("VariableLen"));
    }
    return toInt(command->attribute("ABSLength"));
}

} // namespace Qel::Model
