#pragma once

#include <cstdint>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

class Component;
class ComponentFactory;
class QelCore;

// The component provider of a core: fresh argument components for the
// operations, each a full copy of the database's prototype of that name
// filled with a value. Every component returned is new and belongs to the
// caller. A failure to make one (no such prototype, a value that does not fit)
// is a QelCoreException whose text is the operation's prefix followed by the
// reason, for example "create address fail: There is no such Address ...".
class MALVEK_API CptFactoryFacade {
public:
    // No factory: every creation but serialData throws
    // "<prefix>Component factory is empty".
    CptFactoryFacade();
    // Takes the factory (may be null).
    explicit CptFactoryFacade(ComponentFactory* factory);
    // Both copy the other's prototypes; each facade owns its own factory.
    CptFactoryFacade(const CptFactoryFacade& other);
    CptFactoryFacade& operator=(const CptFactoryFacade& other);
    ~CptFactoryFacade();

    // Deletes the held factory and takes the new one.
    void loadFactory(ComponentFactory* factory);

    // "Address": always 4 bytes of the address, in the prototype's byte order
    // ("BigEndian" "1" most significant first), ComponentLength "4".
    Component* address(std::uint32_t address) const;
    // "Mode": the word, sign-extended, in the prototype's length. For a Vyl
    // core over the USB bridge or HID over I2C its two bytes are swapped first.
    Component* mode(const QelCore* core, std::int16_t word) const;
    // "SuffixLen": the length, zero-extended.
    Component* readLength(std::uint16_t length) const;
    Component* suffixLen(std::uint16_t length) const;
    // "Length" (else the prototype with the lowest name, keeping its name):
    // always 4 bytes of the length, as address does.
    Component* length4Byte(std::uint32_t length) const;
    Component* chipAddress(std::uint32_t chipAddress) const;
    Component* transitionID(std::uint32_t id) const;
    // "DataMask": byte i is 0xFF when bi is not 0, else 0x00; ComponentLength "4".
    Component* dataMask(char b0, char b1, char b2, char b3) const;
    // A new "SerialData" component of `length` bytes, each the low byte of
    // fill, with ComponentLength set to the length. Needs no prototype.
    static Component* serialData(std::uint32_t length, int fill);

    const ComponentFactory* factory() const { return m_factory; }

private:
    template <typename Fill>
    Component* make(const char* prefix, const char* name, Fill fill) const;
    Component* insertInto(const char* prefix, const char* name, std::uint32_t value) const;
    void buildDataMask(char flag, int index, Component* mask) const;

    ComponentFactory* m_factory = nullptr;
};

} // namespace Qel::Model
