/*
 * Tests the state machine on its own, with small hand-made states instead of a device. Firing an
 * event enters a state; a ForwardState asks its algorithm for the next id and the machine moves on
 * until it reaches a plain State or gets an id it cannot use. Ownership is the shared theme: the
 * machine deletes each event it is given exactly once, counted in g_deleted, which SetUp puts back
 * to 0 before each test.
 */
#include <gtest/gtest.h>

#include "core/transport/StateMachine.h"
#include "TransportTestUtil.h"

using namespace Qel::Model;
using transport_test::StdoutCapture;

namespace {

int g_deleted = 0;

struct CountedEvent : SMEvent {
    explicit CountedEvent(int type) : SMEvent(type) {}
    ~CountedEvent() override { ++g_deleted; }
};

// Passes an event on through a fixed chain of ids; counts its visits.
struct ChainAlgo : TransitionAlgorithm {
    // Maps the current state id to the id to go to next. An id without an entry answers 0, which
    // the machine takes as invalid.
    std::map<int, int> next;
    int calls = 0;
    int transition(SMEvent*, StateMachine* m) override
    {
        ++calls;
        auto it = next.find(m->currentStateId());
        return it == next.end() ? 0 : it->second;
    }
};

class StateMachineTest : public ::testing::Test {
protected:
    void SetUp() override { g_deleted = 0; }
};

TEST_F(StateMachineTest, AddStateRefusesNullIdZeroDuplicatesAndOverflow)
{
    StateMachine m(2);
    EXPECT_FALSE(m.addState(nullptr));
    // May live on the stack because id 0 is refused, so the machine never owns it.
    State zero(0, "zero", &m);
    EXPECT_FALSE(m.addState(&zero));
    EXPECT_TRUE(m.addState(new State(5, "a", &m)));
    auto* dup = new State(5, "b", &m);
    EXPECT_FALSE(m.addState(dup));
    // A refused state still belongs to the caller, while an accepted one is left to the machine.
    delete dup;
    EXPECT_TRUE(m.addState(new State(6, "c", &m)));
    EXPECT_TRUE(m.addState(new State(7, "d", &m))); // holds 2, not more than 2
    auto* over = new State(8, "e", &m);
    EXPECT_FALSE(m.addState(over));                 // holds 3 > 2
    delete over;
    EXPECT_EQ(0, m.currentStateId());
    EXPECT_FALSE(m.setState(9));
    EXPECT_TRUE(m.setState(6));
    EXPECT_EQ(6, m.currentStateId());
    m.clearStates();
    EXPECT_EQ(0, m.currentStateId());
}

TEST_F(StateMachineTest, FireRunsTheChainAndDeletesTheEventOnce)
{
    ChainAlgo algo;
    // State 3 answers 4 and state 4 answers 2, a plain state that asks nothing, so the algorithm
    // runs twice.
    algo.next = {{3, 4}, {4, 2}};
    StateMachine m(20);
    m.addState(new State(2, "stop", &m));
    m.addState(new ForwardState(3, "a", &m, &algo));
    m.addState(new ForwardState(4, "b", &m, &algo));
    EXPECT_TRUE(m.fire(3, new CountedEvent(1)));
    EXPECT_EQ(2, m.currentStateId());
    EXPECT_EQ(2, algo.calls);
    EXPECT_EQ(1, g_deleted);
}

TEST_F(StateMachineTest, AnInvalidAnswerInsideTheLoopStopsInTheForwardState)
{
    ChainAlgo algo; // answers 0 everywhere
    StateMachine m(20);
    m.addState(new ForwardState(3, "a", &m, &algo));
    StdoutCapture out;
    // fire still returns true, because entering state 3 worked; only the step after it failed.
    EXPECT_TRUE(m.fire(3, new CountedEvent(1)));
    EXPECT_EQ("a invalid or ignore state in interalevent\n", out.take());
    EXPECT_EQ(3, m.currentStateId());
    EXPECT_EQ(1, g_deleted);
}

TEST_F(StateMachineTest, FireWithIgnoreOrABadIdReleasesTheEvent)
{
    StateMachine m(20);
    m.addState(new State(2, "s", &m));
    // Id 1 means ignore: fire reports success, yet the event is released.
    EXPECT_TRUE(m.fire(1, new CountedEvent(1)));
    EXPECT_EQ(1, g_deleted);
    {
        StdoutCapture out;
        EXPECT_FALSE(m.fire(0, new CountedEvent(1)));
        EXPECT_EQ("a invalid or ignore state in interalevent\nsome thing happen, we can't create internal event\n",
                  out.take());
    }
    {
        StdoutCapture out;
        EXPECT_FALSE(m.fire(12, new CountedEvent(1)));
        EXPECT_EQ("can't find the state in internalevnet\nsome thing happen, we can't create internal event\n",
                  out.take());
    }
    // One event for each of the three calls, so the two failing ones release theirs too.
    EXPECT_EQ(3, g_deleted);
}

TEST_F(StateMachineTest, DestructorReleasesAPendingEvent)
{
    {
        StateMachine m(20);
        m.addState(new State(2, "s", &m));
        // Posting alone moves the machine to state 2 but leaves the event pending, so the
        // destructor has to delete it.
        EXPECT_TRUE(m.postInternalEvent(2, new CountedEvent(1)));
        EXPECT_EQ(2, m.currentStateId());
    }
    EXPECT_EQ(1, g_deleted);
}

} // namespace
