// The component factory and the component provider on prototypes built by
// hand: exact bytes, byte order, the Vyl mode swap, copies that keep their
// attributes and methods, and the failure texts.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/ComponentFactory.h"
#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"
#include "tests/core/facade/FacadeTestUtil.h"

using namespace Qel::Model;
using facade_test::Bytes;

namespace {

// A field prototype as the operation factory makes it; bigEndian "" leaves
// the attribute out.
Component* field(const std::string& name, int length, const std::string& bigEndian, unsigned value = 0)
{
    // One byte longer than asked for, so data() points at real storage even for length 0.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(length) + 1, 0);
    auto f = std::make_unique<Component>(name, zeros.data(), length);
    f->addAttribute("ComponentLength", std::to_string(length));
    // A marker value: the tests look for "5" on created components to see that attributes were
    // copied from the prototype.
    f->addAttribute("StartAddr", "5");
    if (!bigEndian.empty())
        f->addAttribute("BigEndian", bigEndian);
    // Methods are attached by name. The tests later call "value" on created copies, which works
    // only if the copies keep these methods.
    for (const char* method : {"serialize", "deserialize", "value"})
        f->addMethod(method, MethodFactory::instance()->create(method));
    // Only widths of 1, 2 and 4 take a value. A field of 3 or 5 bytes, as the failure test uses,
    // stays all zeros and its value argument is ignored.
    if (length == 1 || length == 2 || length == 4)
        Component::insertValue(value, f.get(), 0, static_cast<unsigned>(length));
    // The caller owns the result; in these tests a Prototypes object takes it over.
    return f.release();
}

// Owns a prototype map for the duration of a test.
struct Prototypes {
    // Takes ownership of the fields and keys them by name. The names must differ: a second field
    // of the same name would replace the first in the map, and the first would never be deleted.
    explicit Prototypes(std::vector<Component*> fields)
    {
        for (Component* f : fields)
            map[f->name()] = f;
    }
    // Deletes the fields, so a Prototypes object must never be copied: both copies would hold the
    // same pointers and delete them twice.
    ~Prototypes()
    {
        for (auto& entry : map)
            delete entry.second;
    }
    std::map<std::string, Component*> map;
};

Bytes bytesOf(const Component* c) { return Bytes(c->data().begin(), c->data().end()); }

// Runs a call that should throw and returns the text of the QelCoreException. A component that is
// made after all is deleted, and "(no error)" makes the comparison fail.
template <typename F>
std::string errorOf(F&& make)
{
    try {
        delete make();
    } catch (const QelCoreException& e) {
        return e.what();
    }
    return "(no error)";
}

Prototypes standard()
{
    // Returned as a temporary, which C++17 builds directly in the caller's variable, so no copy
    // with shared pointers arises.
    return Prototypes({field("Address", 2, "1"), field("Mode", 2, "1"), field("SuffixLen", 2, "1"),
                       field("ChipAddress", 1, "1"), field("TransitionID", 1, "1"), field("DataMask", 4, "1"),
                       field("Length", 1, "1")});
}

TEST(ComponentProvider, AddressAndLengthAreAlwaysFourBytesInThePrototypesOrder)
{
    struct Row {
        std::string bigEndian;
        int length;
        Bytes expected;
    };
    // 258 is 0x0102. Only BigEndian "1" puts the high byte first; "0", "2" and a missing attribute
    // all give 02 01 00 00. The prototype's own length does not matter: even the one-byte field,
    // too small for 258, yields four bytes.
    const std::vector<Row> rows = {{"1", 4, {0x00, 0x00, 0x01, 0x02}}, {"1", 2, {0x00, 0x00, 0x01, 0x02}},
                                   {"0", 4, {0x02, 0x01, 0x00, 0x00}}, {"", 1, {0x02, 0x01, 0x00, 0x00}},
                                   {"2", 4, {0x02, 0x01, 0x00, 0x00}}};
    for (const Row& r : rows) {
        SCOPED_TRACE("BigEndian '" + r.bigEndian + "' length " + std::to_string(r.length));
        Prototypes p({field("Address", r.length, r.bigEndian), field("Length", r.length, r.bigEndian)});
        CptFactoryFacade provider(new ComponentFactory(p.map));
        std::unique_ptr<Component> address(provider.address(258));
        EXPECT_EQ(r.expected, bytesOf(address.get()));
        // The attribute must follow the widening, since the prototype may have said "1" or "2".
        EXPECT_EQ("4", address->attribute("ComponentLength"));
        EXPECT_EQ("Address", address->name());
        std::unique_ptr<Component> length(provider.length4Byte(258));
        EXPECT_EQ(r.expected, bytesOf(length.get()));
        // "Address" sorts before "Length" in the map, so this name shows that length4Byte looks
        // for Length first and does not simply take the first prototype.
        EXPECT_EQ("Length", length->name());
    }
}

TEST(ComponentProvider, ModeSwapsTheWordForVylOverTheBridgeOrHidOverI2c)
{
    struct Row {
        std::map<std::string, std::string> core;
        int length;
        Bytes expected;
    };
    // The swap needs both a Vyl device and the bridge or HID_I2C; Kez over the bridge keeps 20 01.
    // It happens before the word is cut to the field: with one byte, 0x2001 leaves 01, while the
    // swapped 0x0120 leaves 20.
    const std::vector<Row> rows = {
        {{{"DeviceType", "Kez"}}, 2, {0x20, 0x01}},
        {{{"DeviceType", "Kez"}, {"SubProtocol", "HID_USB_BRIDGE"}}, 2, {0x20, 0x01}},
        {{{"DeviceType", "Vyl"}, {"Protocol", "HID_USB"}}, 2, {0x20, 0x01}},
        {{{"DeviceType", "Vyl"}, {"SubProtocol", "HID_USB_BRIDGE"}}, 2, {0x01, 0x20}},
        {{{"DeviceType", "Vyl"}, {"Protocol", "HID_I2C"}}, 2, {0x01, 0x20}},
        {{{"DeviceType", "Kez"}}, 1, {0x01}},
        {{{"DeviceType", "Vyl"}, {"Protocol", "HID_I2C"}}, 1, {0x20}},
        {{{"DeviceType", "Kez"}}, 4, {0x00, 0x00, 0x20, 0x01}},
    };
    for (const Row& r : rows) {
        Prototypes p({field("Mode", r.length, "1")});
        CptFactoryFacade provider(new ComponentFactory(p.map));
        // A new core for each row, so that settings of an earlier row cannot cause a swap.
        QelCore core;
        for (const auto& [key, value] : r.core)
            core.setAttribute(key, value);
        std::unique_ptr<Component> mode(provider.mode(&core, 0x2001));
        EXPECT_EQ(r.expected, bytesOf(mode.get())) << r.core.size() << " settings, length " << r.length;
    }

    // The word is sign-extended before it is written.
    Prototypes p({field("Mode", 4, "1")});
    CptFactoryFacade provider(new ComponentFactory(p.map));
    QelCore kez;
    kez.setAttribute("DeviceType", "Kez");
    // As a 16-bit signed number 0x8001 is -32767, which is FF FF 80 01 in four bytes. The positive
    // 0x2001 above fills with zeros and cannot show the difference.
    std::unique_ptr<Component> negative(provider.mode(&kez, static_cast<std::int16_t>(0x8001)));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0x80, 0x01}), bytesOf(negative.get()));
}

TEST(ComponentProvider, InsertedValuesAndMasks)
{
    Prototypes p = standard();
    CptFactoryFacade provider(new ComponentFactory(p.map));
    // 52 is 0x34. The result has two bytes although the Length prototype has one, so readLength
    // does not copy that field.
    std::unique_ptr<Component> readLength(provider.readLength(52));
    EXPECT_EQ((Bytes{0x00, 0x34}), bytesOf(readLength.get()));
    std::unique_ptr<Component> suffix(provider.suffixLen(0xFFFE));
    EXPECT_EQ((Bytes{0xFF, 0xFE}), bytesOf(suffix.get()));
    // The field holds one byte, so 0x1234 is cut to its low byte 34 without an error.
    std::unique_ptr<Component> chip(provider.chipAddress(0x1234));
    EXPECT_EQ((Bytes{0x34}), bytesOf(chip.get()));
    std::unique_ptr<Component> transition(provider.transitionID(5));
    EXPECT_EQ((Bytes{0x05}), bytesOf(transition.get()));
    // Each flag becomes one mask byte in argument order: 1 gives FF and 0 gives 00.
    std::unique_ptr<Component> mask(provider.dataMask(1, 0, 0, 1));
    EXPECT_EQ((Bytes{0xFF, 0x00, 0x00, 0xFF}), bytesOf(mask.get()));
    EXPECT_EQ("4", mask->attribute("ComponentLength"));

    // The copies keep the prototype's attributes and methods.
    EXPECT_EQ("5", readLength->attribute("StartAddr"));
    EXPECT_EQ(52, invokeMethod<int>(readLength.get(), "value"));
    // The big-endian mask reads as 0xFF0000FF, which is negative as an int, hence the cast before
    // the comparison.
    EXPECT_EQ(0xFF0000FFu, static_cast<unsigned>(invokeMethod<int>(mask.get(), "value")));
}

TEST(ComponentProvider, SerialDataNeedsNoPrototype)
{
    // Each byte gets the low eight bits of the fill value, so 0x1FF fills with FF.
    std::unique_ptr<Component> three(CptFactoryFacade::serialData(3, 0x1FF));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF}), bytesOf(three.get()));
    EXPECT_EQ("SerialData", three->name());
    EXPECT_EQ("3", three->attribute("ComponentLength"));
    std::unique_ptr<Component> empty(CptFactoryFacade::serialData(0, 0));
    EXPECT_EQ(0u, empty->size());
    EXPECT_EQ("0", empty->attribute("ComponentLength"));

    // The free function names its component in lower case, unlike the provider's "SerialData";
    // code that looks a component up by name must not mix them.
    std::unique_ptr<Component> core(newSerialData(2, 0x7E));
    EXPECT_EQ("serialdata", core->name());
    EXPECT_EQ((Bytes{0x7E, 0x7E}), bytesOf(core.get()));
    // A negative length gives an empty component instead of an error.
    std::unique_ptr<Component> none(newSerialData(-4, 1));
    EXPECT_EQ(0u, none->size());
}

TEST(ComponentProvider, Length4ByteFallsBackToTheFirstPrototype)
{
    // "Beta" comes first by the map's name order, although Zeta is passed first. Its 0x7777 would
    // show up in the result if the old value were not fully replaced.
    Prototypes p({field("Zeta", 1, "1"), field("Beta", 2, "1", 0x7777)});
    CptFactoryFacade provider(new ComponentFactory(p.map));
    std::unique_ptr<Component> length(provider.length4Byte(0x01020304));
    EXPECT_EQ("Beta", length->name());
    EXPECT_EQ((Bytes{0x01, 0x02, 0x03, 0x04}), bytesOf(length.get()));
    EXPECT_EQ("4", length->attribute("ComponentLength"));
}

TEST(ComponentProvider, FailuresCarryTheirPrefix)
{
    // Address, ChipAddress and TransitionID are left out to provoke the missing-component text.
    // The other fields have widths that their values cannot be written to: 3, 2 and 5 bytes.
    Prototypes p({field("SuffixLen", 3, "1"), field("DataMask", 2, "1"), field("Mode", 5, "0")});
    CptFactoryFacade provider(new ComponentFactory(p.map));
    QelCore core;
    const std::string missing = " component in current operation format in Component Factory";
    EXPECT_EQ("create address fail: There is no such Address" + missing, errorOf([&] { return provider.address(1); }));
    EXPECT_EQ("create chip address fail: There is no such ChipAddress" + missing,
              errorOf([&] { return provider.chipAddress(1); }));
    EXPECT_EQ("create transition id fail: There is no such TransitionID" + missing,
              errorOf([&] { return provider.transitionID(1); }));
    EXPECT_EQ("create read length fail: insert length is not char/short/int",
              errorOf([&] { return provider.readLength(52); }));
    EXPECT_EQ("create suffix length fail: insert length is not char/short/int",
              errorOf([&] { return provider.suffixLen(52); }));
    // The five-byte Mode fails with another text than the three-byte SuffixLen. Texts are compared
    // letter for letter, so their spelling is part of the check.
    EXPECT_EQ("create mode fail: inerst length is bigger than source data(SUInt)",
              errorOf([&] { return provider.mode(&core, 1); }));
    // Position 0 makes this a test of the beginning only; what follows the prefix is left open.
    // Four mask bytes do not fit the two-byte field.
    EXPECT_EQ(0, errorOf([&] { return provider.dataMask(1, 1, 1, 1); }).rfind("create data mask fail: insert value(mask_byte)", 0));

    CptFactoryFacade empty;
    EXPECT_EQ("create address fail: Component factory is empty", errorOf([&] { return empty.address(1); }));
    EXPECT_EQ("create 4 length fail: Component factory is empty", errorOf([&] { return empty.length4Byte(1); }));
    EXPECT_EQ("create mode fail: Component factory is empty", errorOf([&] { return empty.mode(&core, 1); }));
    // A factory without prototypes must give length4Byte the same error as the default-made
    // provider above, as there is no first prototype to fall back to.
    CptFactoryFacade none(new ComponentFactory(ComponentFactory::Prototypes{}));
    EXPECT_EQ("create 4 length fail: Component factory is empty", errorOf([&] { return none.length4Byte(1); }));
}

TEST(ComponentProvider, CopiesAndAssignmentOwnTheirOwnPrototypes)
{
    auto source = std::make_unique<CptFactoryFacade>(nullptr);
    {
        // p deletes its fields at the end of this block, so everything below works only if the
        // factory made its own copies.
        Prototypes p = standard();
        source->loadFactory(new ComponentFactory(p.map));
    }
    CptFactoryFacade assigned;
    assigned = *source;
    CptFactoryFacade copied(*source);
    // Self-assignment must not drop the factory; the readLength call on assigned below would fail
    // if it did.
    assigned = assigned;
    // Different addresses show that each provider has a factory of its own. This has to come
    // before source is reset.
    EXPECT_NE(source->factory(), assigned.factory());
    EXPECT_NE(source->factory(), copied.factory());
    // With the source gone, the calls below would reach deleted prototypes if the copies still
    // shared them.
    source.reset();
    std::unique_ptr<Component> a(assigned.readLength(1));
    std::unique_ptr<Component> b(copied.readLength(2));
    EXPECT_EQ((Bytes{0x00, 0x01}), bytesOf(a.get()));
    EXPECT_EQ((Bytes{0x00, 0x02}), bytesOf(b.get()));
}

TEST(ComponentFactory, HoldsFullCopiesOfItsPrototypes)
{
    Prototypes p({field("Beta", 2, "1", 0x0102), field("Alpha", 1, "1", 7)});
    ComponentFactory factory(p.map);
    p.map["Beta"]->setAttribute("StartAddr", "99"); // the caller's prototype, not the factory's
    EXPECT_TRUE(factory.contains("Beta"));
    EXPECT_FALSE(factory.contains("Gamma"));

    std::unique_ptr<Component> beta(factory.create("Beta"));
    // Still "5", although the caller's field now says "99".
    EXPECT_EQ("5", beta->attribute("StartAddr"));
    EXPECT_EQ(0x0102, invokeMethod<int>(beta.get(), "value"));
    std::unique_ptr<Component> first(factory.first());
    // "Alpha" was passed second but sorts first, so first() goes by name and not by the order of
    // construction.
    EXPECT_EQ("Alpha", first->name());

    ComponentFactory assigned;
    assigned = factory;
    // Clears the original only; assigned must keep Beta, which shows that assignment copies the
    // prototypes.
    factory.clear();
    EXPECT_FALSE(factory.contains("Beta"));
    EXPECT_TRUE(assigned.contains("Beta"));
    Prototypes other({field("Gamma", 1, "1")});
    // assign replaces the old set and does not merge: Gamma alone remains, without Alpha and Beta.
    assigned.assign(other.map);
    EXPECT_EQ((std::vector<std::string>{"Gamma"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : assigned.prototypes())
            names.push_back(entry.first);
        return names;
    }());

    // Like errorOf, but for calls made directly on the factory. These are caught as
    // QelCmdModuleException and carry the bare text, while the provider's errors put "create ...
    // fail: " in front.
    const auto message = [&](auto make) {
        try {
            delete make();
        } catch (const QelCmdModuleException& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    // The factory was cleared above. Asking for a name still reports that name as missing, and
    // only first() reports the factory as empty.
    EXPECT_EQ("There is no such Beta component in current operation format in Component Factory",
              message([&] { return factory.create("Beta"); }));
    EXPECT_EQ("Component factory is empty", message([&] { return factory.first(); }));
}

} // namespace
