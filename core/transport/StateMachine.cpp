/*
 * Runs an event through a chain of states. fire posts it for the first state, and loop hands it to
 * the current one; a ForwardState acts on it, asks its algorithm for the next id and posts the
 * same event again. The chain ends when a handler leaves nothing pending, and loop then deletes
 * the event, so states must not delete it themselves.
 */
#include "core/transport/StateMachine.h"

#include <cstdio>

namespace Qel::Model {

void printLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

SMEvent::~SMEvent() = default;

State::State(int id, std::string name, StateMachine* owner) : m_id(id), m_name(std::move(name)), m_owner(owner) {}
State::~State() = default;
void State::handle(SMEvent*) {}

TransitionAlgorithm::~TransitionAlgorithm() = default;

ForwardState::ForwardState(int id, std::string name, StateMachine* owner, TransitionAlgorithm* algorithm)
    : State(id, std::move(name), owner), m_algorithm(algorithm)
{
}

void ForwardState::handle(SMEvent* event)
{
    action(event);
    // Without an algorithm the next id is Invalid, which the post below refuses, so the run ends
    // here once the action is done.
    const int next = m_algorithm ? m_algorithm->transition(event, owner()) : TransitionAlgorithm::Invalid;
    if (owner())
        owner()->postInternalEvent(next, event);
}

void ForwardState::action(SMEvent*) {}

StateMachine::StateMachine(int capacity) : m_capacity(capacity) {}

StateMachine::~StateMachine()
{
    // An event posted but not yet taken by loop still belongs to the machine.
    if (m_pending)
        delete m_pendingEvent;
    m_pendingEvent = nullptr;
    m_pending = false;
    clearStates();
}

bool StateMachine::addState(State* state)
{
    // The count is taken before insertion: with capacity 2, sizes 0, 1 and 2 pass, so a third
    // state still fits. A refused state stays the caller's to delete.
    if (!state || static_cast<int>(m_states.size()) > m_capacity || state->id() == 0
        || m_states.count(state->id()) != 0)
        return false;
    m_states.emplace(state->id(), state);
    return true;
}

bool StateMachine::setState(int id)
{
    State* s = state(id);
    if (!s)
        return false;
    m_current = s;
    return true;
}

State* StateMachine::state(int id) const
{
    auto it = m_states.find(id);
    return it == m_states.end() ? nullptr : it->second;
}

bool StateMachine::postInternalEvent(int id, SMEvent* event)
{
    // Either refusal below leaves the current state and the pending flag untouched.
    if (id == TransitionAlgorithm::Invalid || id == TransitionAlgorithm::Ignore) {
        printLine("a invalid or ignore state in interalevent");
        return false;
    }
    State* s = state(id);
    if (!s) {
        printLine("can't find the state in internalevnet");
        return false;
    }
    m_current = s;
    m_pendingEvent = event;
    m_pending = true;
    return true;
}

// Takes over the event on every path, so the caller must not use it afterwards.
bool StateMachine::fire(int id, SMEvent* event)
{
    if (id == TransitionAlgorithm::Ignore) {
        delete event;
        return true;
    }
    if (!postInternalEvent(id, event)) {
        printLine("some thing happen, we can't create internal event");
        delete event;
        return false;
    }
    loop();
    return true;
}

void StateMachine::loop()
{
    SMEvent* last = nullptr;
    try {
        while (m_pending) {
            SMEvent* event = m_pendingEvent;
            // Cleared before the handler runs, because the handler may post again; clearing
            // afterwards would erase that post and cut the chain short.
            m_pending = false;
            m_pendingEvent = nullptr;
            // Kept for the final delete, and so that the catch can tell whether a pending event is
            // this same one, which must be deleted just once.
            last = event;
            if (m_current)
                m_current->handle(event);
        }
    } catch (...) {
        // A state that throws ends the run; its event goes with it.
        if (m_pending && m_pendingEvent != last)
            delete m_pendingEvent;
        m_pending = false;
        m_pendingEvent = nullptr;
        delete last;
        throw;
    }
    delete last;
}

int StateMachine::currentStateId() const
{
    return m_current ? m_current->id() : 0;
}

void StateMachine::clearStates()
{
    for (auto& [id, s] : m_states)
        delete s;
    m_states.clear();
    m_current = nullptr;
}

} // namespace Qel::Model
