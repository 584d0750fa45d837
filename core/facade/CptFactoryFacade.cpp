/*
 * Makes filled argument components from the prototypes of an owned ComponentFactory. The
 * prototype-based creators go through make, which copies a prototype, runs a fill step on the copy
 * and puts the operation's prefix on errors. The fill steps differ: some insert a value at the
 * prototype's own length, while address and length4Byte force a 4-byte image and dataMask writes
 * byte by byte. serialData stands apart, as it needs neither a factory nor a prefix.
 */
#include "core/facade/CptFactoryFacade.h"

#include <memory>
#include <string>
#include <vector>

#include "core/facade/ComponentFactory.h"
#include "core/facade/QelCore.h"
#include "core/model/AttributeKeys.h"
#include "core/model/Component.h"
#include "core/model/Conversions.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

constexpr char kComponentLength[] = "ComponentLength";
constexpr char kBigEndian[] = "BigEndian";

namespace Values = AttributeKeys::PlatformValues;
namespace DeviceKeys = AttributeKeys::DeviceKeys;

bool bigEndian(const Component* component) { return component->attribute(kBigEndian) == "1"; }

unsigned lengthOf(const Component* component)
{
    return static_cast<unsigned>(toInt(component->attribute(kComponentLength)));
}

// The copy's ComponentLength becomes "4" (when it has one) and its bytes a
// 4-byte image of the value in the copy's byte order, whatever length it had.
void replaceWithFourBytes(Component* copy, std::uint32_t value)
{
    copy->setAttribute(kComponentLength, "4");
    // The image takes its byte order from the copy, so 0x12345678 is laid out as 12 34 56 78 when
    // "BigEndian" is "1" and as 78 56 34 12 otherwise.
    const Component image("INT", static_cast<int>(value), bigEndian(copy));
    Component::copyValue(&image, copy);
}

} // namespace

CptFactoryFacade::CptFactoryFacade() = default;

CptFactoryFacade::CptFactoryFacade(ComponentFactory* factory) : m_factory(factory) {}

CptFactoryFacade::CptFactoryFacade(const CptFactoryFacade& other)
    : m_factory(other.m_factory ? new ComponentFactory(*other.m_factory) : nullptr) {}

CptFactoryFacade& CptFactoryFacade::operator=(const CptFactoryFacade& other)
{
    // The argument of loadFactory is built before the held factory is deleted, so a copy that
    // throws leaves this facade as it was.
    if (this != &other)
        loadFactory(other.m_factory ? new ComponentFactory(*other.m_factory) : nullptr);
    return *this;
}

CptFactoryFacade::~CptFactoryFacade() { delete m_factory; }

void CptFactoryFacade::loadFactory(ComponentFactory* factory)
{
    // Loading the factory already held must do nothing; otherwise it would be deleted and then
    // kept as a dangling pointer.
    if (factory == m_factory)
        return;
    delete m_factory;
    m_factory = factory;
}

// Makes the copy with `create`, fills it with `fill` and hands it out; a
// QelCmdModuleException on the way becomes a QelCoreException with the prefix.
template <typename Fill>
Component* CptFactoryFacade::make(const char* prefix, const char* name, Fill fill) const
{
    try {
        // Thrown inside the try so that this error gets the prefix too, for example "create mode
        // fail: Component factory is empty".
        if (m_factory == nullptr)
            throw QelCmdModuleException("Component factory is empty");
        // Owns the copy while it is being filled, so a throwing fill step does not leak it;
        // release passes it to the caller only at the end.
        std::unique_ptr<Component> copy;
        // A null name is length4Byte's request for "Length", or for the lowest-named prototype
        // when there is no "Length".
        if (name != nullptr)
            copy.reset(m_factory->create(name));
        else
            copy.reset(m_factory->contains("Length") ? m_factory->create("Length") : m_factory->first());
        fill(copy.get());
        return copy.release();
    } catch (const QelCmdModuleException& e) {
        throw QelCoreException(std::string(prefix) + e.what());
    }
}

Component* CptFactoryFacade::insertInto(const char* prefix, const char* name, std::uint32_t value) const
{
    // The number of bytes written comes from the copy's own ComponentLength, so the prototype
    // decides the width, not the type of the value.
    return make(prefix, name, [value](Component* copy) { Component::insertValue(value, copy, 0, lengthOf(copy)); });
}

Component* CptFactoryFacade::address(std::uint32_t address) const
{
    return make("create address fail: ", "Address",
                [address](Component* copy) { replaceWithFourBytes(copy, address); });
}

Component* CptFactoryFacade::mode(const QelCore* core, std::int16_t word) const
{
    return make("create mode fail: ", "Mode", [core, word](Component* copy) {
        // This runs only after the prototype was copied, so a missing "Mode" prototype is reported
        // ahead of a null core.
        if (core == nullptr)
            throw QelCmdModuleException("empty core when creating mode");
        const bool swap = core->attribute(DeviceKeys::DeviceType) == Values::DeviceTypeVyl &&
                          (core->attribute(DeviceKeys::SubProtocol) == Values::HidUsbBridge ||
                           core->attribute(DeviceKeys::Protocol) == Values::HidI2C);
        // Made unsigned so that the right shift in the swap brings in zeros instead of copies of
        // the sign bit.
        const std::uint16_t raw = static_cast<std::uint16_t>(word);
        const std::uint16_t ordered = swap ? static_cast<std::uint16_t>((raw >> 8) | (raw << 8)) : raw;
        // Going through a signed 16-bit type makes bit 15 fill the upper half. With the swap, word
        // 0x1280 becomes 0x8012 and then 0xFFFF8012; without it, the value stays 0x00001280.
        const std::int32_t value = static_cast<std::int16_t>(ordered);
        Component::insertValue(static_cast<unsigned>(value), copy, 0, lengthOf(copy));
    });
}

Component* CptFactoryFacade::readLength(std::uint16_t length) const
{
    // Uses the same prototype as suffixLen; only the error prefix differs.
    return insertInto("create read length fail: ", "SuffixLen", length);
}

Component* CptFactoryFacade::suffixLen(std::uint16_t length) const
{
    return insertInto("create suffix length fail: ", "SuffixLen", length);
}

Component* CptFactoryFacade::length4Byte(std::uint32_t length) const
{
    return make("create 4 length fail: ", nullptr, [length](Component* copy) { replaceWithFourBytes(copy, length); });
}

Component* CptFactoryFacade::chipAddress(std::uint32_t chipAddress) const
{
    return insertInto("create chip address fail: ", "ChipAddress", chipAddress);
}

Component* CptFactoryFacade::transitionID(std::uint32_t id) const
{
    return insertInto("create transition id fail: ", "TransitionID", id);
}

Component* CptFactoryFacade::dataMask(char b0, char b1, char b2, char b3) const
{
    return make("create data mask fail: ", "DataMask", [this, b0, b1, b2, b3](Component* copy) {
        copy->setAttribute(kComponentLength, "4");
        buildDataMask(b0, 0, copy);
        buildDataMask(b1, 1, copy);
        buildDataMask(b2, 2, copy);
        buildDataMask(b3, 3, copy);
    });
}

void CptFactoryFacade::buildDataMask(char flag, int index, Component* mask) const
{
    // Any flag other than 0 selects the whole byte, so flags 1, 0, 0, 5 give the mask FF 00 00 FF.
    const Component byte("mask_byte", static_cast<char>(flag != 0 ? 0xFF : 0x00), true);
    Component::insertValue(&byte, mask, static_cast<unsigned>(index), 1);
}

Component* CptFactoryFacade::serialData(std::uint32_t length, int fill)
{
    // One spare byte, so that an empty component still gets a valid pointer.
    const std::vector<unsigned char> bytes(static_cast<std::size_t>(length) + 1, static_cast<unsigned char>(fill & 0xFF));
    // Takes length and not the vector's size, which is one larger: length 3 with fill 0x1FF
    // prepares four bytes of 0xFF and passes 3.
    auto data = std::make_unique<Component>("SerialData", bytes.data(), static_cast<int>(length));
    data->addAttribute(kComponentLength, toString<unsigned int>(length));
    return data.release();
}

} // namespace Qel::Model
