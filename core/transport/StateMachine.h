#pragma once

#include <map>
#include <string>

namespace Qel::Model {

class StateMachine;

// An event carried through the machine; its type tells the transition rules
// which table to use.
class SMEvent {
public:
    explicit SMEvent(int type) : m_type(type) {}
    virtual ~SMEvent();
    int type() const { return m_type; }

private:
    int m_type;
};

// A state that handles nothing: a machine that reaches it stops there.
class State {
public:
    State(int id, std::string name, StateMachine* owner);
    virtual ~State();
    virtual void handle(SMEvent* event);

    int id() const { return m_id; }
    std::string name() const { return m_name; }
    StateMachine* owner() const { return m_owner; }

private:
    int m_id;
    std::string m_name;
    StateMachine* m_owner;
};

// Gives the id of the next state for an event. 0 means invalid, 1 means
// ignore (the event is dropped); neither names a state.
class TransitionAlgorithm {
public:
    enum { Invalid = 0, Ignore = 1 };
    virtual ~TransitionAlgorithm();
    virtual int transition(SMEvent* event, StateMachine* machine) = 0;
};

// A state that acts on the event and then passes it on to the state its
// transition algorithm names.
class ForwardState : public State {
public:
    ForwardState(int id, std::string name, StateMachine* owner, TransitionAlgorithm* algorithm);
    void handle(SMEvent* event) override;
    virtual void action(SMEvent* event);

protected:
    TransitionAlgorithm* algorithm() const { return m_algorithm; }

private:
    TransitionAlgorithm* m_algorithm; // not owned
};

// A generic event-driven machine. It owns its states; an event fired into it
// is handled state by state until no state passes it on, then deleted.
class StateMachine {
public:
    explicit StateMachine(int capacity);
    virtual ~StateMachine();
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Takes the state unless it is null, has id 0, its id is taken or the
    // machine already holds more states than its capacity.
    bool addState(State* state);
    bool setState(int id);
    // Makes state id current and keeps the event pending for it.
    bool postInternalEvent(int id, SMEvent* event);
    // Id 1 drops the event. Otherwise posts it and runs the loop; when the post
    // fails the event is deleted and the answer is false.
    bool fire(int id, SMEvent* event);
    void loop();
    int currentStateId() const;
    void clearStates();

    int capacity() const { return m_capacity; }
    std::size_t stateCount() const { return m_states.size(); }
    State* state(int id) const;

private:
    int m_capacity;
    bool m_pending = false;
    SMEvent* m_pendingEvent = nullptr;
    State* m_current = nullptr;
    std::map<int, State*> m_states;
};

// Prints one diagnostic line to standard output.
void printLine(const std::string& text);

} // namespace Qel::Model
