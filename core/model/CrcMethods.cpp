/*
 * Fills the checksum fields of a command's serialised bytes and verifies those of a received
 * acknowledgement. CRC works on serial data that already holds the other fields: it orders the
 * checksum fields, validates every coverage, then computes and inserts them one at a time.
 * CheckCRC runs "serialize" into a scratch buffer and compares the recomputed bytes with the
 * values held by the fields. The two agree on what a checksum field is through the same name
 * prefix test.
 */
#include "core/model/CrcMethods.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/model/ComponentMethods.h"
#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

// Entry i is the register after byte i has been shifted through eight steps. For i = 1, 0x0100
// reaches 0x8000 after seven shifts, and the eighth drops the top bit and leaves 0x1021. Being
// constexpr, the table needs no initialisation at run time.
constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

// A prefix test, so "CRC" and "CRC2" both match; a name shorter than three characters does not.
bool isCrcField(const std::string& name) { return name.compare(0, 3, "CRC") == 0; }

struct Field {
    std::string name;
    int start;      // c: where the checksum byte goes
    int length;     // its "ComponentLength"
    int coverStart; // s: "StartAddr" of its "StartComponent"
};

} // namespace

CrcRangeException::~CrcRangeException() = default;

// Passing an earlier result as `start` continues that checksum, which lets CRC::callInt skip the
// field's own bytes between two runs.
std::uint16_t crc16Xmodem(const unsigned char* data, int length, const std::uint16_t* start) {
    std::uint16_t crc = start != nullptr ? *start : 0;
    if (data == nullptr || length <= 0) return crc;
    for (int i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

// ---------------------------------------------------------------------- CRC

CRC::CRC() : Method("crc") {}

// The result is an index into the serial data, one past the last covered byte. It depends on the
// attributes and length fields of the command, and a combination without a rule throws instead of
// falling back to a default.
int CRC::endPosition(const Component* command) {
    const std::string os = command->attribute("OS");
    const std::string interface = command->attribute("Interface");
    const bool vyl = command->attribute("DeviceID") == "Vyl";
    if (os != "Windows" && os != "Linux") throw QelCmdModuleException("not support this OS " + os + " so far in CRC method");

    if (interface == "HID_USB") {
        // With Length 20 the coverage ends at 21, except for a "Vyl" device whose
        // Successive_Interface is not "I2C", where it ends at 20.
        const bool plus1 = !(vyl && command->attribute("Successive_Interface") != "I2C");
        return detail::subValue(command, "Length") + (plus1 ? 1 : 0);
    }
    if (interface == "I2C") {
        if (os == "Linux" && !command->hasSubComponent("Length2Byte"))
            throw QelCmdModuleException("Missing Length for CRC in command(linux-I2C)");
        const std::string direction = command->attribute("Direction");
        if (direction == "IN") return detail::subValue(command, "Length2Byte");
        // With Length2Byte 10, "OUT" ends at 12 while "IN" ends at 10.
        if (direction == "OUT") return detail::subValue(command, "Length2Byte") + 2;
        throw QelCmdModuleException("Unknow direction(in/out) in CRC method");
    }
    if (os == "Windows") {
        // Fixed, whatever the length fields say; serial data shorter than 58 bytes therefore fails
        // the range check in callInt.
        if (interface == "HID_I2C") return 58;
        throw QelCmdModuleException("Windows doesn't support CRC on " + interface);
    }
    if (interface == "HID_RAW") return detail::subValue(command, "Length") + (vyl ? 0 : 1);
    throw QelCmdModuleException("Linux doesn't support CRC on " + interface);
}

int CRC::callInt(ArgRef target, ArgCursor& args) {
    Component* command = detail::componentTarget(target);
    // Taken before the early return, so the cursor moves on even when the command has no checksum.
    // Null serial data is an error only when there is a checksum to write.
    Component* serial = args.atEnd() ? nullptr : args.take<Component>();
    if (!command->hasSubComponent("CRC")) return -1;
    if (serial == nullptr) throw QelCmdModuleException("get serial data fail in crc");

    std::vector<std::string> names;
    for (const std::string& name : command->listSubComponent())
        if (isCrcField(name)) names.push_back(name);
    // Ascending level; equal levels keep name order.
    std::stable_sort(names.begin(), names.end(), [command](const std::string& a, const std::string& b) {
        // The order matters because a later checksum may cover an earlier one. A level that is not
        // a whole number counts as 0.
        return toInt(command->subComponent(a)->attribute("OccupierLevel")) <
               toInt(command->subComponent(b)->attribute("OccupierLevel"));
    });

    // Check every field's coverage before writing anything, so a command
    // whose Length points outside its bytes is left as it was.
    std::vector<Field> fields;
    const int end = endPosition(command);
    // Held as long long so that adding a field's start and length below cannot overflow int.
    const long long size = static_cast<long long>(serial->size());
    for (const std::string& name : names) {
        const Component* field = command->subComponent(name);
        const std::string startName = field->attribute("StartComponent");
        const Component* startComponent = command->subComponent(startName);
        if (startComponent == nullptr)
            throw QelCmdModuleException("CRC start component(" + startName + ") of " + name +
                                        " is not in command(" + command->name() + ")");
        Field f{name, fromString<int>(field->attribute("StartAddr")),
                fromString<int>(field->attribute("ComponentLength")),
                fromString<int>(startComponent->attribute("StartAddr"))};
        // With equal starts the checksum would cover its own bytes.
        if (f.coverStart == f.start) throw QelCmdModuleException("CRC comonent can't be start component");
        // Ends are exclusive, so they may equal the size: for 64 bytes an end of 64 passes and 65
        // throws.
        const bool inside = f.coverStart >= 0 && f.coverStart <= size && end >= 0 && end <= size &&
                            f.start >= 0 && f.length >= 0 && static_cast<long long>(f.start) + f.length <= size;
        if (!inside)
            throw CrcRangeException("CRC coverage of " + name + " (" + std::to_string(f.coverStart) + " to " +
                                    std::to_string(end) + ") is outside the " + std::to_string(size) +
                                    " bytes of " + serial->name() + " in command(" + command->name() + ")");
        fields.push_back(f);
    }

    for (const Field& f : fields) {
        // Each field sees the bytes that the fields before it wrote.
        const std::vector<unsigned char> snapshot = serial->data();
        std::uint16_t crc = 0;
        // The field lies after the start of its coverage, so its own bytes are left out. With
        // coverage from 1 to 9 and a one-byte field at 5, the first run takes bytes 1 to 4 and the
        // second continues over 6 to 8.
        if (f.coverStart < f.start) {
            crc = crc16Xmodem(snapshot.data() + f.coverStart, f.start - f.coverStart, nullptr);
            const int after = f.start + f.length;
            if (end > after) crc = crc16Xmodem(snapshot.data() + after, end - after, &crc);
        } else {
            // The coverage begins after the field's start, so one run is enough. An end at or
            // before coverStart gives a length of 0 or less and a CRC of 0.
            crc = crc16Xmodem(snapshot.data() + f.coverStart, end - f.coverStart, nullptr);
        }
        // Only the low byte is kept: a CRC of 0x31C3 is stored as 0xC3.
        const Component crcValue("crcValue", static_cast<char>(crc & 0xFF),
                                 command->subComponent(f.name)->attribute("BigEndian") == "1");
        Component::insertValue(&crcValue, serial, static_cast<unsigned>(f.start), static_cast<unsigned>(f.length));
    }
    return 0;
}

// ----------------------------------------------------------------- CheckCRC

CheckCRC::CheckCRC() : Method("checkCrc") {}

int CheckCRC::callInt(ArgRef target, ArgCursor&) {
    Component* ack = detail::componentTarget(target);
    const int n = fromString<int>(ack->attribute("ABSLength"));
    // The extra byte keeps the vector non-empty, so data() points at real storage even when the
    // length is 0.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(n > 0 ? n : 0) + 1, 0);
    Component buffer("Buffer", zeros.data(), n);
    try {
        // Recomputes the checksums into the buffer. CRC writes to the serial data only, so the
        // acknowledgement's checksum fields keep their values for the comparison below.
        invokeMethod<int>(ack, "serialize", &buffer);
    } catch (const CrcRangeException&) {
        // A received Length that puts the coverage outside the acknowledgement
        // is a checksum mismatch, so the caller's retry handles it.
        return 3;
    }
    for (const std::string& name : ack->listSubComponent()) {
        if (!isCrcField(name)) continue;
        Component* field = ack->subComponent(name);
        const unsigned position = static_cast<unsigned>(fromString<int>(field->attribute("StartAddr")));
        if (static_cast<int>(buffer.data(position)) != invokeMethod<int>(field, "value")) return 3;
    }
    // An acknowledgement without checksum fields also ends here, as there was nothing to mismatch.
    return 2;
}

} // namespace Qel::Model
