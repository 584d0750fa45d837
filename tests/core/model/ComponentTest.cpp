/*
 * Checks Component, a named byte buffer that carries attributes, methods and named sub-components,
 * and ArgCursor, which hands out a list of typed pointers in order. The cases follow a component
 * from construction through writes into its bytes to copying and assigning whole trees. Two rules
 * run through them: a refused call leaves the target as it was, and an object handed over is owned
 * by the component only if the call accepted it. Expected failures go through errorOf, which
 * yields the text of the error thrown, so the exact wording, misspellings included, is part of
 * what is fixed here.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>

#include "core/model/Component.h"
#include "core/model/Method.h"
#include "core/model/MethodFactory.h"
#include "core/model/QelExceptions.h"
#include "tests/core/model/ModelTestUtil.h"

using namespace Qel::Model;
using modeltest::Bytes;
using ::testing::HasSubstr;

using modeltest::errorOf;

// The flag after an integer selects big-endian order: 258 is 0x0102, so it becomes 00 00 01 02
// with true and 02 01 00 00 with false. For a single byte it makes no difference. A length of 0 or
// below gives an empty component, while a null pointer with a positive length is an error.
TEST(Component, ConstructorsLayTheBytesOut) {
    EXPECT_EQ(Component("c", static_cast<char>(0x7F), true).data(), Bytes({0x7F}));
    EXPECT_EQ(Component("c", static_cast<char>(0x7F), false).data(), Bytes({0x7F}));
    EXPECT_EQ(Component("s", static_cast<short>(0x1234), true).data(), Bytes({0x12, 0x34}));
    EXPECT_EQ(Component("s", static_cast<short>(0x1234), false).data(), Bytes({0x34, 0x12}));
    EXPECT_EQ(Component("i", 258, true).data(), Bytes({0x00, 0x00, 0x01, 0x02}));
    EXPECT_EQ(Component("i", 258, false).data(), Bytes({0x02, 0x01, 0x00, 0x00}));
    const unsigned char raw[] = {1, 2, 3};
    EXPECT_EQ(Component("b", raw, 3).data(), Bytes({1, 2, 3}));
    EXPECT_TRUE(Component("b", raw, 0).data().empty());
    EXPECT_TRUE(Component("b", raw, -4).data().empty());
    EXPECT_EQ(errorOf([] { Component("b", static_cast<const unsigned char*>(nullptr), 2); }),
              "empty value pointer in Component ctor");
}

TEST(Component, IndexedDataIsChecked) {
    Component c("field", 0x01020304, true);
    EXPECT_EQ(c.data(3), 0x04);
    EXPECT_EQ(errorOf([&] { c.data(4); }), "out of range in component field");
    // The array is a fresh copy that the caller has to release, which the unique_ptr does with
    // delete[].
    std::unique_ptr<unsigned char[]> copy(Component::valueInByte(&c));
    EXPECT_EQ(Bytes(copy.get(), copy.get() + 4), c.data());
}

// The byte order comes from the target's BigEndian attribute and not from the flag given to its
// constructor: target is built with true and still takes the low byte first until the attribute is
// added.
TEST(Component, InsertIntegerValue) {
    Component target("t", 0, true);
    Component::insertValue(0x1234u, &target, 0, 2); // no BigEndian attribute: low byte first
    EXPECT_EQ(target.data(), Bytes({0x34, 0x12, 0, 0}));
    target.addAttribute("BigEndian", "1");
    Component::insertValue(0x1234u, &target, 0, 2);
    EXPECT_EQ(target.data(), Bytes({0x12, 0x34, 0, 0}));
    Component::insertValue(0xA1B2C3D4u, &target, 0, 4);
    EXPECT_EQ(target.data(), Bytes({0xA1, 0xB2, 0xC3, 0xD4}));
    // A width of 1 keeps the low byte, so 0x1FF is stored as FF.
    Component::insertValue(0x1FFu, &target, 3, 1);
    EXPECT_EQ(target.data(), Bytes({0xA1, 0xB2, 0xC3, 0xFF}));

    // With BigEndian at "1" only the widths 1, 2 and 4 are accepted. The little-endian path at the
    // end of the test takes 3 and even 0, which writes nothing.
    EXPECT_EQ(errorOf([&] { Component::insertValue(1u, &target, 0, 3); }), "insert length is not char/short/int");
    EXPECT_EQ(errorOf([&] { Component::insertValue(1u, &target, 0, 0); }), "insert length is not char/short/int");
    // An 8-byte target has room for 5 bytes, so here the limit is the 4 bytes of the unsigned int
    // that supplies them.
    Component wide("w", modeltest::Bytes(8).data(), 8);
    EXPECT_EQ(errorOf([&] { Component::insertValue(1u, &wide, 0, 5); }),
              "inerst length is bigger than source data(SUInt)");
    // The range check comes first.
    EXPECT_EQ(errorOf([&] { Component::insertValue(1u, &target, 0, 5); }),
              "insert unsinged int value out of target(t) range");
    // In 32 bits 0xFFFFFFFF + 2 wraps around to 1, which would look like a valid end. The range
    // check must not be fooled by that sum.
    EXPECT_EQ(errorOf([&] { Component::insertValue(1u, &target, 0xFFFFFFFFu, 2); }),
              "insert unsinged int value out of target(t) range");
    EXPECT_EQ(target.data(), Bytes({0xA1, 0xB2, 0xC3, 0xFF}));

    target.setAttribute("BigEndian", "0");
    Component::insertValue(0x030201u, &target, 1, 3); // little-endian count 3: the three low bytes
    EXPECT_EQ(target.data(), Bytes({0xA1, 0x01, 0x02, 0x03}));
    Component::insertValue(0xFFu, &target, 0, 0);
    EXPECT_EQ(target.data(), Bytes({0xA1, 0x01, 0x02, 0x03}));
}

TEST(Component, InsertComponentValueIsBoundsChecked) {
    const unsigned char src[] = {9, 8, 7};
    Component source("src", src, 3);
    Component target("dst", 0, true);
    Component::insertValue(&source, &target, 1, 3);
    // Offset 1 plus 3 bytes ends exactly at the target's size of 4 and is allowed. Offset 2 would
    // end at 5 and is refused.
    EXPECT_EQ(target.data(), Bytes({0, 9, 8, 7}));
    EXPECT_EQ(errorOf([&] { Component::insertValue(&source, &target, 2, 3); }),
              "insert value(src) out of target(dst) range");
    EXPECT_EQ(errorOf([&] { Component::insertValue(&source, &target, 0xFFFFFFFFu, 2); }),
              "insert value(src) out of target(dst) range");
    // A source with fewer bytes than asked for is refused, never over-read.
    EXPECT_THAT(errorOf([&] { Component::insertValue(&source, &target, 0, 4); }), HasSubstr("src"));
    EXPECT_EQ(target.data(), Bytes({0, 9, 8, 7}));

    // Unlike insertValue, copyValue replaces the whole buffer, so the target shrinks from 4 bytes
    // to 3.
    Component::copyValue(&source, &target);
    EXPECT_EQ(target.data(), Bytes({9, 8, 7}));
}

// Sub-components are listed in the byte order of their names, whatever the order of insertion:
// "CRC" comes before "CRC2", and lower-case "a" after all the capitals. Lookup is case-sensitive
// and gives a null pointer for an unknown name.
TEST(Component, SubComponentsAreOwnedAndOrderedByName) {
    Component root("root", static_cast<char>(0), false);
    root.addComponent("Length", new Component("Length", static_cast<char>(1), false));
    root.addComponent("CRC2", new Component("CRC2", static_cast<char>(2), false));
    root.addComponent("CRC", new Component("CRC", static_cast<char>(3), false));
    root.addComponent("a", new Component("a", static_cast<char>(4), false));
    EXPECT_EQ(root.listSubComponent(), (std::vector<std::string>{"CRC", "CRC2", "Length", "a"}));

    auto* duplicate = new Component("CRC", static_cast<char>(9), false);
    // A duplicate name throws and leaves the new object with the caller, who must delete it. The
    // component stored first stays in place.
    EXPECT_EQ(errorOf([&] { root.addComponent("CRC", duplicate); }), "There is one existd component in root");
    delete duplicate; // not taken
    EXPECT_EQ(root.subComponent("CRC")->data(), Bytes({3}));
    EXPECT_TRUE(root.hasSubComponent("a"));
    EXPECT_FALSE(root.hasSubComponent("crc"));
    EXPECT_EQ(root.subComponent("crc"), nullptr);
}

// addAttribute only creates and setAttribute only changes, and each returns false in the other's
// case. A missing key reads as an empty string, so hasAttribute is needed to tell it from an empty
// value.
TEST(Component, AttributesAndMethods) {
    Component c("c", static_cast<char>(0), false);
    EXPECT_FALSE(c.setAttribute("k", "v"));
    EXPECT_EQ(c.attribute("k"), "");
    EXPECT_FALSE(c.hasAttribute("k"));
    EXPECT_TRUE(c.addAttribute("k", "v"));
    EXPECT_FALSE(c.addAttribute("k", "w"));
    EXPECT_EQ(c.attribute("k"), "v");
    EXPECT_TRUE(c.setAttribute("k", "w"));
    EXPECT_EQ(c.attribute("k"), "w");
    EXPECT_TRUE(c.addAttribute("", "empty key"));
    EXPECT_EQ(c.attribute(""), "empty key");

    Method* value = MethodFactory::instance()->create("value");
    // A true result passes ownership of the method to the component. On false the caller keeps it
    // and has to delete it.
    EXPECT_TRUE(c.addMethod("value", value));
    Method* second = MethodFactory::instance()->create("value");
    EXPECT_FALSE(c.addMethod("value", second));
    delete second; // not taken
    EXPECT_FALSE(c.addMethod("none", nullptr));
    EXPECT_EQ(c.method("value"), value);
    EXPECT_EQ(c.method("Value"), nullptr);
}

namespace {
// root{ attrs, methods, bytes, children A (with attribute and method) and B }
std::unique_ptr<Component> sampleTree() {
    auto root = std::make_unique<Component>("root", 0x01020304, true);
    root->addAttribute("ABSLength", "4");
    modeltest::addMethods(root.get(), {"serialize", "value"});
    Component* a = modeltest::field("A", 0, 2, {0xAA, 0xAB}, "1");
    a->addAttribute("Extra", "x");
    root->addComponent("A", a);
    root->addComponent("B", modeltest::field("B", 2, 1, {0xBB}));
    return root;
}
} // namespace

// The copy shares no object with its source. Methods are made anew under the same names, which the
// differing pointers show, and sub-components are copied with their attributes and methods.
TEST(Component, CopyIsDeepAndRecreatesMethods) {
    auto root = sampleTree();
    Component copy(*root);
    EXPECT_EQ(copy.name(), "root");
    EXPECT_EQ(copy.attribute("ABSLength"), "4");
    EXPECT_EQ(copy.data(), root->data());
    ASSERT_NE(copy.method("serialize"), nullptr);
    EXPECT_NE(copy.method("serialize"), root->method("serialize"));
    EXPECT_EQ(copy.listMethod(), root->listMethod());
    ASSERT_NE(copy.subComponent("A"), nullptr);
    EXPECT_NE(copy.subComponent("A"), root->subComponent("A"));
    EXPECT_EQ(copy.subComponent("A")->attribute("Extra"), "x");
    EXPECT_NE(copy.subComponent("A")->method("value"), nullptr);
    // Destroys the source before the copy is used, so anything still shared would be a dangling
    // pointer. A is big-endian, so AA AB reads as 0xAAAB.
    root.reset();
    EXPECT_EQ(invokeMethod<int>(copy.subComponent("A"), "value"), 0xAAAB);
}

TEST(Component, PrototypeCopyDropsOnlyTheTopLevelAttributesAndMethods) {
    auto root = sampleTree();
    // Passing a pointer instead of a reference selects the prototype constructor. It leaves out
    // the root's own attributes and methods but copies the sub-components in full.
    Component copy(root.get());
    EXPECT_EQ(copy.name(), "root");
    EXPECT_TRUE(copy.attributes().empty());
    EXPECT_TRUE(copy.listMethod().empty());
    EXPECT_EQ(copy.data(), root->data());
    EXPECT_EQ(copy.listSubComponent(), root->listSubComponent());
    EXPECT_EQ(copy.subComponent("A")->attribute("Extra"), "x");
    EXPECT_NE(copy.subComponent("A")->method("value"), nullptr);
    EXPECT_EQ(errorOf([] { Component c(static_cast<const Component*>(nullptr)); }), "empty prototype in Component ctor");
}

// Assignment treats the parts differently. Bytes and attributes are replaced as a whole, so "Own"
// is gone. Sub-components and methods are merged by name: A and "value" are replaced, B and
// "serialize" are added, and Z and "deserialize" stay. The target keeps its name.
TEST(Component, AssignmentKeepsNameAndUnrelatedParts) {
    auto source = sampleTree();
    Component target("target", static_cast<char>(0x55), false);
    target.addAttribute("Own", "1");
    modeltest::addMethods(&target, {"deserialize", "value"});
    // These pointers serve only to tell afterwards whether the stored object is still the same
    // one. They must not be used to call it.
    Method* ownValue = target.method("value");
    Method* ownDeserialize = target.method("deserialize");
    target.addComponent("A", modeltest::field("A", 9, 9));
    target.addComponent("Z", modeltest::field("Z", 5, 1, {0x5A}));

    target = *source;
    EXPECT_EQ(target.name(), "target");
    EXPECT_EQ(target.data(), source->data());
    EXPECT_EQ(target.attributes(), source->attributes()); // attribute map replaced
    EXPECT_EQ(target.listSubComponent(), (std::vector<std::string>{"A", "B", "Z"}));
    EXPECT_EQ(target.subComponent("A")->attribute("StartAddr"), "0");
    EXPECT_EQ(target.subComponent("Z")->data(), Bytes({0x5A}));
    EXPECT_NE(target.method("value"), ownValue);            // replaced by a fresh one
    EXPECT_EQ(target.method("deserialize"), ownDeserialize); // kept
    EXPECT_NE(target.method("serialize"), nullptr);

    Component& self = target;
    // If assignment released the old parts before copying, assigning a component to itself would
    // destroy its own source.
    target = self; // no change
    EXPECT_EQ(target.listSubComponent().size(), 3u);
}

TEST(Component, FailedCopyOrAssignmentLeavesNothingBehind) {
    // A method stored under a name the factory does not know cannot be re-made.
    const std::string failure = "warning : unknow method namecustom";
    auto topLevel = sampleTree();
    // The object is an ordinary "value" method, but a copy asks the factory by the stored name,
    // "custom", and that is what fails.
    topLevel->addMethod("custom", MethodFactory::instance()->create("value"));
    auto inChild = sampleTree();
    // B comes after A in name order, so the failure arrives when part of the tree has already been
    // copied.
    inChild->subComponent("B")->addMethod("custom", MethodFactory::instance()->create("value"));

    EXPECT_EQ(errorOf([&] { Component copy(*topLevel); }), failure);
    EXPECT_EQ(errorOf([&] { Component copy(*inChild); }), failure);
    EXPECT_EQ(errorOf([&] { Component copy(inChild.get()); }), failure);

    Component target("target", static_cast<char>(0x55), false);
    target.addAttribute("Own", "1");
    target.addComponent("Z", modeltest::field("Z", 5, 1, {0x5A}));
    // The same target is used for both sources, so it must come through the first failure intact.
    // Bytes, attributes and sub-components may change only once every part has been copied.
    for (const Component* source : {topLevel.get(), inChild.get()}) {
        // The sub-components are copied before the methods fail; the
        // sanitizer run's leak check sees any copy that is not released.
        EXPECT_EQ(errorOf([&] { target = *source; }), failure);
        EXPECT_EQ(target.data(), Bytes({0x55}));
        EXPECT_EQ(target.attributes(), (std::map<std::string, std::string>{{"Own", "1"}}));
        EXPECT_EQ(target.listSubComponent(), (std::vector<std::string>{"Z"}));
    }
}

TEST(ArgCursorTest, TakeMovesOnPeekDoesNot) {
    Component a("a", static_cast<char>(1), false);
    Component b("b", static_cast<char>(2), false);
    // The null pointer counts as an argument of its own: size is 3, and take returns it as a null
    // Component. The number in the error counts from 1, so asking again after three arguments
    // reports the fourth as missing.
    ArgCursor args = ArgCursor::of(&a, nullptr, &b);
    EXPECT_EQ(args.size(), 3u);
    EXPECT_EQ(args.peek<Component>(), &a);
    EXPECT_EQ(args.take<Component>(), &a);
    EXPECT_EQ(args.take<Component>(), nullptr);
    EXPECT_EQ(args.peek<SemiReflectionObj>(), &b);
    EXPECT_EQ(args.take<Component>(), &b);
    EXPECT_TRUE(args.atEnd());
    EXPECT_THAT(errorOf([&] { args.take<Component>(); }), HasSubstr("missing argument 4"));
}

// A type mismatch throws without moving on, so the same argument can still be taken with its right
// type.
TEST(ArgCursorTest, WrongTypeIsAnError) {
    int number = 5;
    Component c("c", static_cast<char>(1), false);
    SemiReflectionObj* asBase = &c;
    ArgCursor args = ArgCursor::of(&number, asBase);
    EXPECT_THAT(errorOf([&] { args.take<Component>(); }), HasSubstr("argument type mismatch"));
    EXPECT_EQ(args.take<int>(), &number);
    EXPECT_EQ(args.take<Component>(), &c); // a Component passed through its base reads back
}
