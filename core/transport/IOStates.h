#pragma once

#include <cstdint>

#include "core/transport/IOResult.h"
#include "core/transport/StateMachine.h"

namespace Qel::Model {

class IQelUnderlyingDevice;

// One device request: type 1 writes, type 2 reads. data points into the
// selected buffer of the package (a read fills it in place).
class IOEvent : public SMEvent {
public:
    enum { Write = 1, Read = 2 };
    IOEvent(int type, std::uint8_t* data, int length, int timeout, IQelUnderlyingDevice* device);

    std::uint8_t* data = nullptr;
    int length = 0;
    int timeout = 0;
    IOResult result;
    IQelUnderlyingDevice* device = nullptr; // not owned
};

// State ids of the I/O machine.
enum IOStateId {
    ReadyW = 2, Writing = 3, DeniedW = 4, DevBusyW = 5, SSFailW = 6, SSDoneW = 7,
    ReadyR = 8, Reading = 9, DeniedR = 10, DevBusyR = 11, SSFailR = 12, SSDoneR = 13,
    RFinishFailW = 14, RUnFinishW = 15, RUnFinishR = 16, RQSuccess = 17
};

class StateReadyW : public State {
public:
    explicit StateReadyW(StateMachine* owner);
};
class StateReadyR : public State {
public:
    explicit StateReadyR(StateMachine* owner);
};
class StateRFinishFailW : public State {
public:
    explicit StateRFinishFailW(StateMachine* owner);
};
class StateRUnFinishW : public State {
public:
    explicit StateRUnFinishW(StateMachine* owner);
};
class StateRUnFinishR : public State {
public:
    explicit StateRUnFinishR(StateMachine* owner);
};

// Writes the event's bytes to the device.
class StateWrite : public ForwardState {
public:
    StateWrite(StateMachine* owner, TransitionAlgorithm* algorithm);
    void action(SMEvent* event) override;
};
// Reads into the event's buffer from the device.
class StateRead : public ForwardState {
public:
    StateRead(StateMachine* owner, TransitionAlgorithm* algorithm);
    void action(SMEvent* event) override;
};

#define QEL_PASS_STATE(Class)                                        \
    class Class : public ForwardState {                              \
    public:                                                          \
        Class(StateMachine* owner, TransitionAlgorithm* algorithm);  \
    };
QEL_PASS_STATE(StateDeniedW)
QEL_PASS_STATE(StateDevBusyW)
QEL_PASS_STATE(StateSSFailW)
QEL_PASS_STATE(StateSSDoneW)
QEL_PASS_STATE(StateDeniedR)
QEL_PASS_STATE(StateDevBusyR)
QEL_PASS_STATE(StateSSFailR)
QEL_PASS_STATE(StateSSDoneR)
QEL_PASS_STATE(StateRQSuccess)
#undef QEL_PASS_STATE

// Makes the state object of an id from 2 to 17.
class StateFactory {
public:
    StateFactory(StateMachine* machine, TransitionAlgorithm* algorithm) : m_machine(machine), m_algorithm(algorithm) {}
    // Null for any other id.
    State* create(int id) const;

private:
    StateMachine* m_machine;
    TransitionAlgorithm* m_algorithm;
};

} // namespace Qel::Model
