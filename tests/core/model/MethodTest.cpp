/*
 * Covers method objects from creation to result. The factory makes them by name, invokeMethod
 * finds one by name on a component, and the requested result type selects the entry point that
 * runs. Wrong names, targets and result types must fail with an exception, and the last tests fix
 * the results of "value" and "getValidLength".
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
using modeltest::field;
using ::testing::StartsWith;

using modeltest::errorOf;

TEST(MethodFactory, MakesEveryRegisteredName) {
    // ownName is what name() reports. It is empty for calculateTimeout, so name() cannot serve as
    // the key to create the same method again.
    const struct {
        const char* name;
        const char* ownName;
    } cases[] = {{"serialize", "serialize"},   {"deserialize", "deserialize"}, {"value", "value"},
                 {"calculateTimeout", ""},     {"copyLength", "copyLength"},   {"getValidLength", "getValidLength"},
                 {"crc", "crc"},               {"checkCrc", "checkCrc"}};
    for (const auto& c : cases) {
        // The caller owns the object that create returns, hence the unique_ptr.
        std::unique_ptr<Method> m(MethodFactory::instance()->create(c.name));
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->name(), c.ownName);
    }
    EXPECT_EQ(MethodFactory::instance(), MethodFactory::instance());
    // Lookup is case-sensitive, and the name follows the message text without a space.
    EXPECT_EQ(errorOf([] { MethodFactory::instance()->create("Serialize"); }),
              "warning : unknow method nameSerialize");
}

TEST(Method, BaseEntryPointsSayWhatTheyAre) {
    Method m("plain");
    Component target("t", static_cast<char>(0), false);
    ArgCursor none;
    ::testing::internal::CaptureStdout();
    // The captured output is compared as one string, so these four calls must stay in the order
    // pointer, char, short, int.
    EXPECT_EQ(m.callPointer(&target, none), nullptr);
    EXPECT_EQ(m.callChar(&target, none), 0);
    EXPECT_EQ(m.callShort(&target, none), 0);
    EXPECT_EQ(m.callInt(&target, none), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "this is pointer method\nthis is char method\nthis is short method\nthis is int method\n");
}

TEST(Method, InvokeChecksTargetNameAndResultType) {
    std::unique_ptr<Component> f(field("F", 0, 2, {0x12, 0x34}, "1"));
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(f.get(), "nothing"); }), "there is no such function(nothing)");
    EXPECT_EQ(errorOf([] { invokeMethod<int>(nullptr, "value"); }), "empty target object in method");
    ArgCursor none;
    EXPECT_EQ(invokeMethod<int>(f.get(), "value", none), 0x1234); // forwards an existing cursor
    // A narrower result type keeps the low byte of the value: 0x1234 becomes 0x34.
    EXPECT_EQ(f->method("value")->invokeWith<unsigned char>(f.get()), 0x34);
    EXPECT_EQ(errorOf([&] { f->method("value")->invoke<int>(nullptr, none); }), "empty target object in method");
    // An unsupported result type still compiles and is refused only when the call runs.
    EXPECT_THAT(errorOf([&] { f->method("value")->invoke<double>(f.get(), none); }),
                StartsWith("Not support this type("));
    // A method that expects a Component refuses another kind of target.
    int notAComponent = 0;
    // The target's type is checked at run time too, so a pointer to something else is not read as
    // a Component.
    EXPECT_THAT(errorOf([&] { f->method("value")->invoke<int>(&notAComponent, none); }),
                StartsWith("argument type mismatch"));
}

TEST(ValueMethod, ReadsTheFieldInItsByteOrder) {
    // The last argument "1" selects big-endian. Without it, or with "0", the first byte is the
    // lowest, so 0x12, 0x34 reads as 0x3412.
    std::unique_ptr<Component> big(field("B", 0, 2, {0x12, 0x34}, "1"));
    std::unique_ptr<Component> little(field("L", 0, 2, {0x12, 0x34}));
    std::unique_ptr<Component> zero(field("Z", 0, 2, {0x12, 0x34}, "0"));
    EXPECT_EQ(invokeMethod<int>(big.get(), "value"), 0x1234);
    EXPECT_EQ(invokeMethod<int>(little.get(), "value"), 0x3412);
    EXPECT_EQ(invokeMethod<int>(zero.get(), "value"), 0x3412);
    EXPECT_EQ(invokeMethod<unsigned int>(big.get(), "value"), 0x1234u);
    EXPECT_EQ(invokeMethod<short>(big.get(), "value"), 0x1234);

    std::unique_ptr<Component> ff(field("FF", 0, 2, {0xFF, 0x01}));
    EXPECT_EQ(invokeMethod<char>(ff.get(), "value"), static_cast<char>(0xFF));
    // This holds where plain char is signed, as the widening to int copies the sign bit.
    EXPECT_EQ(static_cast<int>(invokeMethod<char>(ff.get(), "value")), -1); // sign-extended
    EXPECT_EQ(invokeMethod<short>(ff.get(), "value"), 0x01FF);
    std::unique_ptr<Component> neg(field("N", 0, 4, {0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(invokeMethod<int>(neg.get(), "value"), -1);
    EXPECT_EQ(invokeMethod<unsigned int>(neg.get(), "value"), 0xFFFFFFFFu);
    std::unique_ptr<Component> highShort(field("H", 0, 2, {0x00, 0x80}));
    EXPECT_EQ(invokeMethod<short>(highShort.get(), "value"), static_cast<short>(0x8000));

    // Five bytes exceed an unsigned int, and the method throws instead of dropping one.
    std::unique_ptr<Component> five(field("V", 0, 5, {1, 2, 3, 4, 5}));
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(five.get(), "value"); }),
              "Can't value component which has legnth great than unsigned int");
    std::unique_ptr<Component> shortBytes(field("S", 0, 1, {7}));
    // The attribute now claims 3 bytes while one is stored. The read has to be checked against the
    // stored data, not just the declared length.
    shortBytes->setAttribute("ComponentLength", "3");
    EXPECT_EQ(errorOf([&] { invokeMethod<int>(shortBytes.get(), "value"); }), "out of range in component S");
}

TEST(GetValidLengthMethod, CountsTheDataBytes) {
    std::unique_ptr<Component> cmd(modeltest::command("Kez_84", {{"CommandID", "Kez_84"}, {"Interface", "I2C"},
                                                                  {"ABSLength", "64"}, {"VariableLen", "20"}}));
    modeltest::addMethods(cmd.get(), {"getValidLength"});
    Component* l2 = field("Length2Byte", 0, 2);
    l2->addAttribute("DefaultValue", "3");
    cmd->addComponent("Length2Byte", l2);
    cmd->addComponent("I2CRegister", field("I2CRegister", 2, 2));
    // For I2C the sum is 3 from the DefaultValue of Length2Byte, 2 for a two-byte field and 20
    // from VariableLen, 25 in all.
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "getValidLength"), 3 + 2 + 20);
    cmd->setAttribute("VariableLen", "");
    // An empty VariableLen counts as 0, which leaves 3 + 2.
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "getValidLength"), 5);
    cmd->setAttribute("Interface", "HID_I2C");
    // For HID_I2C the answer is ABSLength, and the other parts are not added.
    EXPECT_EQ(invokeMethod<int>(cmd.get(), "getValidLength"), 64);
}
