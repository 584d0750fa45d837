/*
 * Checks how an Operation registers named arguments and commands, and how it turns a cursor of
 * loosely typed pointers back into components. CountingOperation registers two arguments, and a
 * call goes from invoke or invokeWith into callInt, which lets collectArguments walk the cursor
 * and keeps the result for the tests to index by argument name. The position given at registration
 * is therefore also the position in the call.
 */
#include <gtest/gtest.h>

#include "tests/core/model/ModelTestUtil.h"

#include <memory>

#include "core/model/Component.h"
#include "core/model/Operation.h"
#include "core/model/QelExceptions.h"

using namespace Qel::Model;

using modeltest::errorOf;

namespace {

// Runs by collecting its arguments and returning how many it got.
class CountingOperation : public Operation {
public:
    CountingOperation() : Operation("COUNT") {
        addArgument("Address", 0);
        addArgument("SerialData", 1);
    }
    int callInt(ArgRef, ArgCursor& args) override {
        last = collectArguments(args);
        return static_cast<int>(last.size());
    }
    std::vector<Component*> last;
};

struct FakeCore {
    int id = 7;
};

} // namespace

TEST(Operation, NamesArgumentsAndCommands) {
    Operation op("READ");
    EXPECT_EQ(op.name(), "READ");
    EXPECT_EQ(op.Method::name(), "READ");
    EXPECT_EQ(op.SemiReflectionObj::name(), "READ");
    EXPECT_TRUE(op.addArgument("Address", 0));
    EXPECT_TRUE(op.addArgument("SerialData", 1));
    // A repeated name is refused, so Address keeps index 0 rather than 5 and the count stays at 2.
    EXPECT_FALSE(op.addArgument("Address", 5));
    EXPECT_EQ(op.argumentIndex("Address"), 0u);
    EXPECT_EQ(op.argumentIndex("SerialData"), 1u);
    EXPECT_EQ(op.arguments().size(), 2u);
    EXPECT_EQ(errorOf([&] { op.argumentIndex("Mode"); }), "There is no such argument(Mode) in operation(READ)");

    auto* cmd = new Component("Kez_81", static_cast<char>(0x81), false);
    EXPECT_TRUE(op.addCommand("Kez_81", cmd));
    auto* other = new Component("Kez_81", static_cast<char>(0), false);
    // A name already taken is refused and the caller keeps ownership, whereas cmd now belongs to
    // op and must not be deleted here.
    EXPECT_FALSE(op.addCommand("Kez_81", other));
    delete other; // not taken
    EXPECT_FALSE(op.addCommand("Kez_ACK", nullptr));
    EXPECT_EQ(op.command("Kez_81"), cmd);
    EXPECT_EQ(errorOf([&] { op.command("Kez_ACK"); }), "There is no such command(Kez_ACK) in operation(READ)");
    EXPECT_TRUE(op.addAttribute("RetryCount", "3")); // operation settings are attributes
    EXPECT_EQ(op.attribute("RetryCount"), "3");
}

TEST(Operation, RunCollectsArgumentsInCallOrder) {
    CountingOperation op;
    FakeCore core;
    Component p("p", static_cast<char>(1), false);
    Component q("q", static_cast<char>(2), false);
    ArgCursor args = ArgCursor::of(&p, &q);
    EXPECT_EQ(op.invoke<int>(&core, args), 2);
    EXPECT_EQ(op.last[op.argumentIndex("Address")], &p);
    EXPECT_EQ(op.last[op.argumentIndex("SerialData")], &q);
    EXPECT_TRUE(args.atEnd());
}

TEST(Operation, MissingNullOrForeignArgumentsFail) {
    CountingOperation op;
    FakeCore core;
    Component q("q", static_cast<char>(2), false);
    const std::string failure = "!parse argument fail in COUNT";
    EXPECT_EQ(errorOf([&] { op.invokeWith<int>(&core, nullptr, &q); }), failure);
    EXPECT_EQ(errorOf([&] { op.invokeWith<int>(&core, &q); }), failure); // too few
    EXPECT_EQ(errorOf([&] { op.invokeWith<int>(&core); }), failure);
    int number = 1;
    // rfind with position 0 is a prefix test, because the message for a pointer of another type
    // may carry more text after the common part.
    EXPECT_EQ(errorOf([&] { op.invokeWith<int>(&core, &number, &q); }).rfind(failure, 0), 0u);

    Operation noArguments("NONE");
    ArgCursor args = ArgCursor::of(&q);
    // With no argument registered the cursor does not move, although it holds q.
    EXPECT_TRUE(noArguments.collectArguments(args).empty());
    EXPECT_EQ(args.position(), 0u);
}

TEST(Operation, PrintWritesALine) {
    ::testing::internal::CaptureStdout();
    // The text must not serve as a printf format, where "% d" is a valid conversion and would
    // swallow part of it.
    Operation::print("50% done");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "50% done\n");
}
