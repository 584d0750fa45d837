// The operation factory on node trees built in memory (no database): argument
// lists, field bytes, prototypes, methods, and every failure text.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QVariant>
#include <gtest/gtest.h>

#include "core/facade/OperationFactory.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/OpFormatNode.h"
#include "core/model/Operation.h"
#include "tests/core/facade/TestFamily.h"
#include "tests/core/transport/TransportTestUtil.h"

using namespace Qel::Model;
using Bytes = std::vector<unsigned char>;
using Attributes = std::map<std::string, QVariant>;

namespace {

// Builds one tree node from plain values. The children come by value because unique_ptr can only
// be moved, and each is released into addChild, so the caller keeps no owner for them.
std::unique_ptr<OpFormatNode> node(const std::string& name, const Attributes& attributes,
                                   std::vector<std::unique_ptr<OpFormatNode>> children = {})
{
    auto n = std::make_unique<OpFormatNode>(name);
    for (const auto& [key, value] : attributes)
        n->setAttribute(key, value);
    for (auto& child : children)
        n->addChild(child.release());
    return n;
}

// A braced initializer list would have to copy its elements, which unique_ptr forbids. The fold
// moves each argument in from left to right, so the children keep the order in which they are
// written; the tests on duplicates depend on that.
template <typename... N>
std::vector<std::unique_ptr<OpFormatNode>> list(N... nodes)
{
    std::vector<std::unique_ptr<OpFormatNode>> v;
    (v.push_back(std::move(nodes)), ...);
    return v;
}

// Gives a valid two-byte big-endian field with the value 0. Entries in extra replace a default of
// the same key or add a new one, so a test names only what it is about.
std::unique_ptr<OpFormatNode> fieldNode(const std::string& name, const Attributes& extra = {})
{
    Attributes a = {{"ComponentLength", QVariant(2)}, {"BigEndian", QString("1")}, {"DefaultValue", QString("0")},
                    {"StartAddr", QString("4")}, {"Method", QString("serialize,deserialize,value")}};
    for (const auto& [key, value] : extra)
        a[key] = value;
    return node(name, a);
}

std::unique_ptr<OpFormatNode> commandNode(const std::string& id, std::vector<std::unique_ptr<OpFormatNode>> fields,
                                          const Attributes& extra = {})
{
    // The blanks around deserialize are deliberate input: the factory has to trim method names,
    // and a later test lists them without blanks. ABSLength is a number here and is expected back
    // as the text 64.
    Attributes a = {{"CommandID", QString::fromStdString(id)}, {"Method", QString("serialize, deserialize ,checkCrc")},
                    {"ABSLength", QVariant(64)}, {"DoWrite", QString("1")}};
    for (const auto& [key, value] : extra)
        a[key] = value;
    return node(id, a, std::move(fields));
}

// The id serves as node name and UnderlyingOpID. The class name decides which operation is made
// and under which name the core finds it: Read_Kez_Test is found as READ although OperationID says
// OP.
std::unique_ptr<OpFormatNode> operationNode(const std::string& id, const std::string& className,
                                            std::vector<std::unique_ptr<OpFormatNode>> commands = {},
                                            const Attributes& extra = {})
{
    Attributes a = {{"OpClassName", QString::fromStdString(className)}, {"DeviceID", QString("Kez")},
                    {"OperationID", QString("OP")}, {"UnderlyingOpID", QString::fromStdString(id)},
                    {"Input", QString("VOID")}, {"Output", QString("VOID")}};
    for (const auto& [key, value] : extra)
        a[key] = value;
    return node(id, a, std::move(commands));
}

Bytes bytesOf(const Component* c) { return Bytes(c->data().begin(), c->data().end()); }

// Returns the text of a QelCmdModuleException and swallows what f prints. Exceptions that are not
// of this type pass through and fail the test, so a matching text also proves the type.
std::string errorOf(const std::function<void()>& f)
{
    try {
        transport_test::StdoutCapture out;
        f();
    } catch (const QelCmdModuleException& e) {
        return e.what();
    }
    return "(no error)";
}

// Gives each test a core of type Kez and a factory that is ready for single build calls. The
// families are declared first, so they exist before the constructor builds and are destroyed last.
class OperationFactoryTest : public ::testing::Test {
protected:
    OperationFactoryTest()
    {
        // Must come before the build, which fails on an empty or unknown device type.
        core.setAttribute("DeviceType", "Kez");
        // An empty build makes the instance factory for the core.
        auto root = node("Kez", {});
        factory.build(root.get(), &core);
    }

    facade_test::TestFamilies families;
    QelCore core;
    OperationFactory factory;
};

TEST_F(OperationFactoryTest, BuildsOperationsCommandsAndFields)
{
    // Two operations with two commands each. The acknowledgement carries a field in the first and
    // none in the second, so the prototypes have to be gathered over all commands of the tree.
    auto root = node("Kez", {},
                     list(operationNode("K_READ", "Read_Kez_Test",
                                        list(commandNode("Kez_86", list(fieldNode("Address", {{"ComponentLength", 4}}),
                                                                        fieldNode("SuffixLen"))),
                                             commandNode("Kez_ACK", list(fieldNode("SerialData", {{"ComponentLength", 3}})))),
                                        {{"Input", QString("Address, SuffixLen")}, {"Output", QString("SerialData")}}),
                          operationNode("K_PING", "Ping_Kez_Test", list(commandNode("Kez_87", {}), commandNode("Kez_ACK", {})))));
    OperationFactory built;
    ASSERT_TRUE(built.build(root.get(), &core));

    EXPECT_EQ("K_READ", core.operationAttr("READ", "UnderlyingOpID"));
    EXPECT_EQ("Kez", core.operationAttr("READ", "DeviceID"));
    EXPECT_EQ("OP", core.operationAttr("PING", "OperationID"));
    // Asking for an operation that does not exist gives an empty text, not an error; other tests
    // use this to show that nothing was added.
    EXPECT_EQ("", core.operationAttr("WRITE", "DeviceID"));

    // The prototypes: one per field name, full copies with their attributes.
    std::vector<std::string> names;
    for (const auto& entry : built.prototypes())
        names.push_back(entry.first);
    EXPECT_EQ((std::vector<std::string>{"Address", "SerialData", "SuffixLen"}), names);
    const Component* address = built.prototypes().at("Address");
    // The length 4 given in the extra attributes replaced the default of 2, hence four zero bytes.
    EXPECT_EQ("4", address->attribute("ComponentLength"));
    EXPECT_EQ((Bytes{0, 0, 0, 0}), bytesOf(address));
    EXPECT_NE(nullptr, address->method("value"));
    EXPECT_EQ((Bytes{0, 0, 0}), bytesOf(built.prototypes().at("SerialData")));
}

TEST_F(OperationFactoryTest, OperationsHoldTheirCommandsAndArguments)
{
    // The second Kez_86 with the field Other is there to be ignored: within an operation a
    // repeated command name is no error, unlike a repeated field name within a command.
    auto opNode = operationNode(
        "K_READ", "Read_Kez_Test",
        list(commandNode("Kez_86", list(fieldNode("Address", {{"DefaultValue", QVariant(0x1234)}}), fieldNode("SuffixLen"))),
             commandNode("Kez_86", list(fieldNode("Other"))), commandNode("Kez_ACK", {})),
        {{"Input", QString("Address,SuffixLen")}, {"Output", QString("SerialData")}});
    std::unique_ptr<Operation> op(factory.buildOperation(opNode.get()));
    ASSERT_NE(nullptr, op);
    EXPECT_EQ("READ", op->name());
    // Outputs are numbered on from the inputs: Address 0, SuffixLen 1, then SerialData 2.
    EXPECT_EQ((std::map<std::string, unsigned>{{"Address", 0}, {"SuffixLen", 1}, {"SerialData", 2}}), op->arguments());

    // The first command of a name stays; every attribute is text.
    Component* command = op->command("Kez_86");
    EXPECT_TRUE(command->hasSubComponent("Address"));
    EXPECT_FALSE(command->hasSubComponent("Other"));
    EXPECT_EQ("Kez_86", command->name());
    EXPECT_EQ("64", command->attribute("ABSLength"));
    EXPECT_EQ("1", command->attribute("DoWrite"));
    EXPECT_EQ((std::vector<std::string>{"checkCrc", "deserialize", "serialize"}), command->listMethod());
    // The command's own buffer has room for its two fields of two bytes and stays zero; the
    // default of Address is found only in the field itself.
    EXPECT_EQ((Bytes{0, 0, 0, 0}), bytesOf(command));
    // 0x1234 is 4660, stored high byte first as 12 34, while the attribute keeps the value as
    // decimal text.
    EXPECT_EQ((Bytes{0x12, 0x34}), bytesOf(command->subComponent("Address")));
    EXPECT_EQ("4660", command->subComponent("Address")->attribute("DefaultValue"));
}

TEST(OperationFactoryArguments, ListsSplitAtEveryComma)
{
    struct Row {
        std::string input, output;
        std::map<std::string, unsigned> expected;
    };
    // VOID means no arguments only when it is the whole list; in "VOID,Name" it is an ordinary
    // name. An empty list is one argument with an empty name. Runs of blanks shrink to one, and
    // blanks at the ends are dropped.
    const std::vector<Row> rows = {
        {"VOID", "VOID", {}},
        {"VOID,Name", "VOID", {{"VOID", 0}, {"Name", 1}}},
        {"", "VOID", {{"", 0}}},
        {"A, B", "C", {{"A", 0}, {"B", 1}, {"C", 2}}},
        {" Long \t  Name ,A,A,B", "VOID", {{"Long Name", 0}, {"A", 1}, {"B", 3}}},
        {"a,,b", "", {{"a", 0}, {"", 1}, {"b", 2}}},
        {"A", "A,B", {{"A", 0}, {"B", 2}}},
    };
    for (const Row& r : rows) {
        Operation op("OP");
        OperationFactory::parseArgumentList(r.input, 0, &op);
        // Outputs start at the number of distinct names so far, and a known name keeps its first
        // position. For "A" and "A,B" the start is 1, A stays at 0 and B gets 2. A repeat still
        // uses up its place: in the row with "A,A,B", B gets 3.
        OperationFactory::parseArgumentList(r.output, static_cast<unsigned>(op.arguments().size()), &op);
        EXPECT_EQ(r.expected, op.arguments()) << "'" << r.input << "' / '" << r.output << "'";
    }
    OperationFactory::parseArgumentList("A", 0, nullptr); // nothing to declare into
}

TEST_F(OperationFactoryTest, FieldBytesFollowLengthDefaultAndByteOrder)
{
    struct Row {
        QVariant length, bigEndian, value;
        Bytes expected;
    };
    const QVariant absent;
    // 300 is 0x012C, so big-endian gives 01 2C and little-endian 2C 01, which is also the order
    // without a BigEndian attribute. 511 is 0x1FF and keeps only its low byte FF in one byte. A
    // length of 3 leaves zeros whatever the default, and a length of zero or less gives no bytes.
    const std::vector<Row> rows = {
        {QString("2"), QString("1"), QString("300"), {0x01, 0x2C}},
        {QString("2"), QString("0"), QString("300"), {0x2C, 0x01}},
        {QString("2"), absent, QVariant(300), {0x2C, 0x01}},
        {QVariant(4), QVariant(1), QString("258"), {0x00, 0x00, 0x01, 0x02}},
        {QString("4"), QString("0"), QString("258"), {0x02, 0x01, 0x00, 0x00}},
        {QString("1"), QString("1"), QString("511"), {0xFF}},
        {QString("3"), QString("1"), QString("300"), {0x00, 0x00, 0x00}},
        {QString("0"), QString("1"), QString("300"), {}},
        {QString("-2"), QString("1"), QString("300"), {}},
    };
    for (const Row& r : rows) {
        Attributes a = {{"ComponentLength", r.length}, {"DefaultValue", r.value},
                        {"Method", QString("value")}, {"StartAddr", QVariant(9)}};
        // A default-constructed QVariant is null. The key is then left out altogether, so that row
        // tests a missing attribute and not an empty one.
        if (!r.bigEndian.isNull())
            a["BigEndian"] = r.bigEndian;
        auto n = node("Field", a);
        std::unique_ptr<Component> f(factory.buildComponent(n.get()));
        EXPECT_EQ(r.expected, bytesOf(f.get())) << r.length.toString().toStdString() << " "
                                                << r.bigEndian.toString().toStdString();
        // The length attribute keeps its original text, even "-2", where the field has no bytes.
        EXPECT_EQ(r.length.toString().toStdString(), f->attribute("ComponentLength"));
        EXPECT_EQ("9", f->attribute("StartAddr"));
    }
}

// Prototypes are keyed by field name over everything the factory builds, so a later field replaces
// an earlier one: the value 2 wins and reads 00 02.
TEST_F(OperationFactoryTest, TheLastFieldOfANameIsThePrototype)
{
    auto first = fieldNode("Mode", {{"DefaultValue", QString("1")}});
    auto second = fieldNode("Mode", {{"DefaultValue", QString("2")}});
    std::unique_ptr<Component> a(factory.buildComponent(first.get()));
    std::unique_ptr<Component> b(factory.buildComponent(second.get()));
    ASSERT_EQ(1u, factory.prototypes().size());
    EXPECT_EQ("2", factory.prototypes().at("Mode")->attribute("DefaultValue"));
    EXPECT_EQ((Bytes{0x00, 0x02}), bytesOf(factory.prototypes().at("Mode")));
    EXPECT_NE(b.get(), factory.prototypes().at("Mode")); // a copy, not the field itself
}

TEST_F(OperationFactoryTest, FailuresKeepTheirOwnTexts)
{
    auto noMethod = fieldNode("F", {{"Method", QVariant()}});
    noMethod->setAttribute("Method", QVariant());
    auto bare = node("F", {{"ComponentLength", QString("1")}});
    // An empty method list still splits into one empty name, and "value," into "value" and an
    // empty name. Both end in the same error as a missing Method.
    auto emptyMethod = fieldNode("F", {{"Method", QString("")}});
    auto trailingComma = fieldNode("F", {{"Method", QString("value,")}});
    auto noLength = node("Len", {{"Method", QString("value")}});
    auto twice = commandNode("Kez_86", list(fieldNode("Address"), fieldNode("Address")));
    auto noClass = operationNode("K_X", "");
    auto noUnderlying = operationNode("K_Y", "Ping_Kez_Test");
    // The attribute is present but has a null value, which is reported with the node's name K_Y.
    noUnderlying->setAttribute("UnderlyingOpID", QVariant());
    auto unknownClass = operationNode("K_Z", "Write_Kez");

    // Wraps a node into a callable for errorOf. Should a build succeed against expectation, the
    // result is deleted and the check sees "(no error)".
    const auto component = [this](const OpFormatNode* n) { return [this, n] { delete factory.buildComponent(n); }; };
    EXPECT_EQ("warning : unknow method name", errorOf(component(bare.get())));
    EXPECT_EQ("warning : unknow method name", errorOf(component(emptyMethod.get())));
    EXPECT_EQ("warning : unknow method name", errorOf(component(trailingComma.get())));
    EXPECT_EQ("This component(Len) doesn't have ComponentLength attribute", errorOf(component(noLength.get())));
    EXPECT_EQ("There is one existd component in Kez_86", errorOf([&] { delete factory.buildCommand(twice.get()); }));
    EXPECT_EQ("empty node source or target in operation factory",
              errorOf([&] { delete factory.buildOperation(noClass.get()); }));
    EXPECT_EQ("invalid attribute UnderlyingOpID at K_Y in operation factory",
              errorOf([&] { delete factory.buildOperation(noUnderlying.get()); }));
    EXPECT_EQ("unknow name in mapping operation name( Write_Kez ) to operation object",
              errorOf([&] { delete factory.buildOperation(unknownClass.get()); }));
    EXPECT_EQ("empty data source or target core in operation factory", errorOf([&] { factory.build(nullptr, &core); }));

    // The target already has a DeviceID and so does the node, so the copy must be refused instead
    // of overwriting Vyl with Kez.
    Operation op("OP");
    op.addAttribute("DeviceID", "Vyl");
    EXPECT_EQ("The attribute DeviceID is existed in target",
              errorOf([&] { OperationFactory::copyAttribute(noClass.get(), "DeviceID", &op); }));
    EXPECT_EQ("empty node source or target in operation factory",
              errorOf([&] { OperationFactory::copyAttribute(nullptr, "DeviceID", &op); }));
}

TEST(OperationFactoryBuild, AnUnknownFamilyFailsBeforeAnyOperation)
{
    facade_test::TestFamilies families;
    auto root = node("Xyz", {}, list(operationNode("K_PING", "Ping_Kez_Test")));
    // The lower-case kez shows that the type is compared with case. The tree holds a valid PING,
    // so its absence afterwards shows that the family is checked before operations are added.
    for (const char* type : {"Xyz", "", "kez"}) {
        QelCore core;
        core.setAttribute("DeviceType", type);
        OperationFactory factory;
        EXPECT_EQ("Unknow device type when try to cretae operation factory",
                  errorOf([&] { factory.build(root.get(), &core); }));
        EXPECT_EQ("", core.operationAttr("PING", "DeviceID"));
    }
}

TEST(OperationFactoryBuild, ASecondOperationOfANameStopsTheBuild)
{
    facade_test::TestFamilies families;
    // Again_Ping_Test is also named PING. The first PING is added, the second is refused, and READ
    // is never reached because the build stops there.
    auto root = node("Kez", {},
                     list(operationNode("K_PING", "Ping_Kez_Test"), operationNode("K_AGAIN", "Again_Ping_Test"),
                          operationNode("K_READ", "Read_Kez_Test")));
    QelCore core;
    core.setAttribute("DeviceType", "Kez");
    OperationFactory factory;
    // The refusal is reported by the return value and a printed line, not by an exception, so the
    // output is captured and compared.
    transport_test::StdoutCapture out;
    EXPECT_FALSE(factory.build(root.get(), &core));
    EXPECT_EQ("add fail\n", out.take());
    EXPECT_EQ("K_PING", core.operationAttr("PING", "UnderlyingOpID"));
    EXPECT_EQ("", core.operationAttr("READ", "UnderlyingOpID"));
}

} // namespace
