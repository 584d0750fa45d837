/*
 * Runs single write and read requests through an IOProxy whose device plays back scripted result
 * codes, and checks what the caller can observe: the returned number, the state left behind, the
 * count of device calls and the exact text on stdout. One table of cases feeds one parameterised
 * test, which puts the proxy in a start state, selects the package buffer for the direction and
 * makes one call. The remaining tests cover construction, reset, retry counting over several
 * requests, in-place reading, and the transition algorithm called directly.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/QelExceptions.h"
#include "core/transport/IOProxy.h"
#include "core/transport/IORedLeadAlgo.h"
#include "core/transport/IOStates.h"
#include "core/transport/RQPackage.h"
#include "TransportTestUtil.h"

using namespace Qel::Model;
using transport_test::ScriptedDevice;
using transport_test::StdoutCapture;

namespace {

// One request through the proxy: the state it starts in, the device results
// it meets, and what it must give.
struct ProxyCase {
    // Also becomes the suffix of the generated test name, so it must be unique in the table and
    // hold only characters gtest accepts there.
    const char* name;
    int start;
    int type; // 1 write, 2 read
    // One code per expected device call, in order. It stays empty where the request has to be
    // turned away before reaching the device.
    std::vector<int> codes;
    // Equals finalState except when the request goes against the ready direction: then 0 comes
    // back and the state stays as it was.
    int returns;
    int deviceCalls;
    int finalState;
    const char* printed;
};
// Named in test listings by its case name alone.
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

// The digit after m is the scripted device code, so code 4 gives this line and code 3 the next
// one.
const std::string kW4 = "write error m4 - 7\n";
const std::string kW3 = "write error m3 - 7\n";
// Compared character for character, so the spelling must match what the proxy prints.
const char* const kInvalid = "a invalid or ignore state in interalevent\n";
const char* const kNoEvent = "some thing happen, we can't create internal event\n";

std::string cat(std::initializer_list<std::string> parts)
{
    std::string s;
    for (const auto& p : parts)
        s += p;
    return s;
}

// Three refusals in a row: the first call leaves 1 retry, the second leaves 0, the third finds
// none and the request ends in state 14. These strings are built from the constants above, so they
// must stay below them to be initialised later.
const std::string kRefusedThrice = cat({kW4, "retry write!, there is still 1\n", kW4, "retry write!, there is still 0\n",
                                        kW4, "Out of retry write!\n"});
// Busy follows the same count as refused, but its retry lines carry the === marks.
const std::string kBusyThrice = cat({kW3, "===retry write!, there is still 1===\n", kW3,
                                     "===retry write!, there is still 0===\n", kW3, "===Out of retry write!===\n"});
const std::string kRefusedOnce = cat({kW4, "retry write!, there is still 1\n"});
// Code 5 is not retried on a write: one line, one device call, state 15.
const std::string kWriteFail5 = "write error m5 - 7\n";
// Codes 2 and 0 lead to no further state on a write, so the error line is followed by the
// invalid-state line and the proxy stays in 3.
const std::string kWrite2 = cat({"write error m2 - 7\n", kInvalid});
const std::string kWrite0 = cat({"write error m0 - 7\n", kInvalid});
// Unlike a write, a read does retry code 5, and ends in state 16 once both retries are spent.
const std::string kReadRetries5 = cat({"read error m5\n", "===retry read!, there is still 1===\n", "read error m5\n",
                                       "===retry read!, there is still 0===\n", "read error m5\n",
                                       "===Out of read retry!===\n"});
const std::string kReadRetries4 = cat({"read error m4\n", "===retry read!, there is still 1===\n", "read error m4\n",
                                       "===retry read!, there is still 0===\n", "read error m4\n",
                                       "===Out of read retry!===\n"});
const std::string kReadRetries3 = cat({"read error m3\n", "===retry read!, there is still 1===\n", "read error m3\n",
                                       "===retry read!, there is still 0===\n", "read error m3\n",
                                       "===Out of read retry!===\n"});
// A read retries code 2 as well, but running out does not lead to 16: the invalid-state line
// follows and the proxy stays in 9.
const std::string kReadRetries2 = cat({"read error m2\n", "===retry read!, there is still 1===\n", "read error m2\n",
                                       "===retry read!, there is still 0===\n", "read error m2\n",
                                       "===Out of read retry!===\n", kInvalid});
const std::string kReadOnceThenOk = cat({"read error m5\n", "===retry read!, there is still 1===\n"});
const std::string kBadRequest = cat({kInvalid, kNoEvent});

// The printed pointers refer to the strings above, which live as long as the program and are
// initialised before this table.
const ProxyCase kCases[] = {
    {"WriteSucceeds", 2, 1, {6}, 8, 1, 8, ""},
    {"WriteRefusedThreeTimes", 2, 1, {4, 4, 4}, 14, 3, 14, kRefusedThrice.c_str()},
    {"WriteBusyThreeTimes", 2, 1, {3, 3, 3}, 14, 3, 14, kBusyThrice.c_str()},
    {"WriteRefusedThenDone", 2, 1, {4, 6}, 8, 2, 8, kRefusedOnce.c_str()},
    {"WriteRefusedBusyDone", 2, 1, {4, 3, 6}, 8, 3, 8,
     "write error m4 - 7\nretry write!, there is still 1\nwrite error m3 - 7\n===retry write!, there is still 0===\n"},
    {"WriteSessionFailIsUnfinished", 2, 1, {5}, 15, 1, 15, kWriteFail5.c_str()},
    {"WriteSystemFailureStaysInWriteState", 2, 1, {2}, 3, 1, 3, kWrite2.c_str()},
    {"WriteNullBufferStaysInWriteState", 2, 1, {0}, 3, 1, 3, kWrite0.c_str()},
    {"WriteWhileReadyToRead", 8, 1, {}, 0, 0, 8, kBadRequest.c_str()},
    {"WriteAfterWriteFailure", 14, 1, {}, 14, 0, 14, ""},
    {"WriteAfterUnfinishedWrite", 15, 1, {}, 15, 0, 15, ""},
    {"WriteAfterUnfinishedRead", 16, 1, {}, 16, 0, 16, ""},
    {"ReadSucceeds", 8, 2, {6}, 2, 1, 2, ""},
    {"ReadTimesOutThreeTimes", 8, 2, {5, 5, 5}, 16, 3, 16, kReadRetries5.c_str()},
    {"ReadRefusedThreeTimes", 8, 2, {4, 4, 4}, 16, 3, 16, kReadRetries4.c_str()},
    {"ReadBusyThreeTimes", 8, 2, {3, 3, 3}, 16, 3, 16, kReadRetries3.c_str()},
    {"ReadTimesOutThenSucceeds", 8, 2, {5, 6}, 2, 2, 2, kReadOnceThenOk.c_str()},
    {"ReadSystemFailureStaysInReadState", 8, 2, {2, 2, 2}, 9, 3, 9, kReadRetries2.c_str()},
    {"ReadWhileReadyToWrite", 2, 2, {}, 0, 0, 2, kBadRequest.c_str()},
    {"ReadAfterUnfinishedRead", 16, 2, {}, 16, 0, 16, ""},
    {"ReadAfterWriteFailure", 14, 2, {}, 14, 0, 14, ""},
};

// Holds nothing: each case builds its own device and proxy, so no state or retry count carries
// over.
class ProxyTransitions : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTransitions, EndsInTheExpectedStateWithItsLines)
{
    const ProxyCase& c = GetParam();
    ScriptedDevice device;
    if (c.type == 1)
        device.pushWrites(c.codes);
    else
        device.pushReads(c.codes);
    // The device is declared before the proxy and so outlives it.
    IOProxy proxy(&device, new IORedLeadAlgo());
    // Puts the proxy straight into the start state, without the requests that would normally lead
    // there.
    ASSERT_TRUE(proxy.reset(c.start));
    std::unique_ptr<RQPackage> package(makePackage({1, 2, 3}, {0, 0}, true, true, 100, 100));
    // Buffer 1 holds the bytes to write and buffer 2 receives the bytes read, so the selection has
    // to match the direction.
    ASSERT_TRUE(package->select(c.type == 1 ? 1 : 2));

    // Capturing starts after the setup, so only the output of the one request is compared.
    StdoutCapture out;
    const int got = c.type == 1 ? proxy.write(package.get()) : proxy.read(package.get());
    EXPECT_EQ(c.printed, out.take());
    EXPECT_EQ(c.returns, got);
    EXPECT_EQ(c.finalState, proxy.currentStateId());
    EXPECT_EQ(c.deviceCalls, c.type == 1 ? device.writeCalls : device.readCalls);
    // A request must not touch the other direction of the device.
    EXPECT_EQ(0, c.type == 1 ? device.readCalls : device.writeCalls);
}

INSTANTIATE_TEST_SUITE_P(IOProxy, ProxyTransitions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IOProxy, StartsReadyToWriteWithSixteenNamedStates)
{
    ScriptedDevice device;
    IOProxy proxy(&device, new IORedLeadAlgo());
    EXPECT_EQ(2, proxy.currentStateId());
    EXPECT_EQ(16u, proxy.stateCount());
    const std::map<int, std::string> names = {
        {2, "Ready to write"}, {3, "write state"}, {4, "write denied state"}, {5, "write but dev busy state"},
        {6, "write but session fail state"}, {7, "write session success state"}, {8, "Ready to read"},
        {9, "read state"}, {10, "read denied state"}, {11, "read but dev busy state"},
        {12, "read but session fail state"}, {13, "read session success state"},
        {14, "Request finish but fail at writing state"}, {15, "Request unfinish at writing state"},
        {16, "Request unfinish at reading state"}, {17, "request success state"}};
    // Ids run from 2 to 17 without a gap, which makes the sixteen; 1 and 18 below are the nearest
    // ids outside.
    for (const auto& [id, name] : names) {
        ASSERT_NE(nullptr, proxy.state(id)) << id;
        EXPECT_EQ(name, proxy.state(id)->name());
    }
    EXPECT_EQ(nullptr, proxy.state(1));
    EXPECT_EQ(nullptr, proxy.state(18));
}

TEST(IOProxy, NullDeviceIsRefused)
{
    try {
        IOProxy proxy(nullptr, new IORedLeadAlgo());
        // Without this the test would pass when the constructor throws nothing.
        FAIL() << "no error";
    } catch (const QelDeviceException& e) {
        EXPECT_STREQ("empty device for IO porxy\n", e.what());
        EXPECT_EQ(0u, e.getErrCode());
    }
}

TEST(IOProxy, ResetZeroReturnsToReadyToWriteAndRetriesRefill)
{
    ScriptedDevice device;
    IOProxy proxy(&device, new IORedLeadAlgo());
    std::unique_ptr<RQPackage> package(makePackage({1}, {0}, true, true, 10, 10));
    package->select(1);
    StdoutCapture out;
    // Two refusals use up both retries and the third call succeeds, so the write still ends in 8.
    device.pushWrites({4, 4, 6});
    EXPECT_EQ(8, proxy.write(package.get()));
    package->select(2);
    // The read gets its full three tries although the write before it spent both retries.
    device.pushReads({5, 5, 5});
    EXPECT_EQ(16, proxy.read(package.get()));
    package->select(1);
    EXPECT_EQ(16, proxy.write(package.get())); // latched, no device I/O
    EXPECT_EQ(3, device.writeCalls);
    EXPECT_TRUE(proxy.reset(0));
    EXPECT_EQ(2, proxy.currentStateId());
    device.pushWrites({4, 4, 4});
    EXPECT_EQ(14, proxy.write(package.get())); // three more writes: the counter refilled
    EXPECT_EQ(6, device.writeCalls);
    // An id without a state is refused and the current state, 14, is kept.
    EXPECT_FALSE(proxy.reset(18));
    EXPECT_EQ(14, proxy.currentStateId());
}

TEST(IOProxy, ReadFillsThePackageInPlace)
{
    ScriptedDevice device;
    IOProxy proxy(&device, new IORedLeadAlgo());
    std::unique_ptr<RQPackage> package(makePackage({1}, {0, 0}, true, true, 10, 10));
    proxy.reset(8);
    package->select(2);
    device.pushReads({6});
    EXPECT_EQ(2, proxy.read(package.get()));
    // The buffer started as zeros, so this byte can only have come from the read, placed in the
    // package's own storage.
    EXPECT_EQ(0xA5, package->buffer(2)->data[0]);
}

TEST(IORedLeadAlgo, OtherEventTypesAndNonIOEventsAreInvalid)
{
    ScriptedDevice device;
    IOProxy proxy(&device, new IORedLeadAlgo());
    // A second instance, asked directly; the proxy passed in supplies the current state.
    IORedLeadAlgo algo;
    SMEvent other(3);
    EXPECT_EQ(0, algo.transition(&other, &proxy));
    SMEvent plainWrite(1);
    EXPECT_EQ(3, algo.transition(&plainWrite, &proxy)); // from 2 by the table
    // In state 3 the next step depends on a device result, which a plain event does not carry, so
    // the same event that gave 3 now gives 0.
    proxy.reset(3);
    EXPECT_EQ(0, algo.transition(&plainWrite, &proxy)); // no result to judge
    EXPECT_EQ(0, algo.transition(nullptr, &proxy));
}

} // namespace
