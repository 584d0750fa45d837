/*
 * Defines the states a request passes through and the event that travels with it. Only the write
 * and read states touch the device; they store its answer in the event, and IORedLeadAlgo reads
 * the code there to choose the next state. With that algorithm a good write goes 2, 3, 7, 8 and
 * the read after it 8, 9, 13, 17, 2.
 */
#include "core/transport/IOStates.h"

#include "core/model/QelExceptions.h"
#include "core/transport/IQelUnderlyingDevice.h"

namespace Qel::Model {

// The result starts as not ok with code 0 and means nothing until a write or read state has filled
// it.
IOEvent::IOEvent(int type, std::uint8_t* d, int len, int tmo, IQelUnderlyingDevice* dev)
    : SMEvent(type), data(d), length(len), timeout(tmo), device(dev)
{
}

// These five take no algorithm: the two ready states, from which a transfer starts, and the three
// failure ends, 14 to 16.
StateReadyW::StateReadyW(StateMachine* o) : State(ReadyW, "Ready to write", o) {}
StateReadyR::StateReadyR(StateMachine* o) : State(ReadyR, "Ready to read", o) {}
StateRFinishFailW::StateRFinishFailW(StateMachine* o) : State(RFinishFailW, "Request finish but fail at writing state", o) {}
StateRUnFinishW::StateRUnFinishW(StateMachine* o) : State(RUnFinishW, "Request unfinish at writing state", o) {}
StateRUnFinishR::StateRUnFinishR(StateMachine* o) : State(RUnFinishR, "Request unfinish at reading state", o) {}

StateWrite::StateWrite(StateMachine* o, TransitionAlgorithm* a) : ForwardState(Writing, "write state", o, a) {}
StateRead::StateRead(StateMachine* o, TransitionAlgorithm* a) : ForwardState(Reading, "read state", o, a) {}
// The pass-through states do no work of their own; their id alone selects the next state. In
// IORedLeadAlgo 4 and 5 lead to 14, 6 to 15, and 10 to 12 to 16.
StateDeniedW::StateDeniedW(StateMachine* o, TransitionAlgorithm* a) : ForwardState(DeniedW, "write denied state", o, a) {}
StateDevBusyW::StateDevBusyW(StateMachine* o, TransitionAlgorithm* a) : ForwardState(DevBusyW, "write but dev busy state", o, a) {}
StateSSFailW::StateSSFailW(StateMachine* o, TransitionAlgorithm* a) : ForwardState(SSFailW, "write but session fail state", o, a) {}
StateSSDoneW::StateSSDoneW(StateMachine* o, TransitionAlgorithm* a) : ForwardState(SSDoneW, "write session success state", o, a) {}
StateDeniedR::StateDeniedR(StateMachine* o, TransitionAlgorithm* a) : ForwardState(DeniedR, "read denied state", o, a) {}
StateDevBusyR::StateDevBusyR(StateMachine* o, TransitionAlgorithm* a) : ForwardState(DevBusyR, "read but dev busy state", o, a) {}
StateSSFailR::StateSSFailR(StateMachine* o, TransitionAlgorithm* a) : ForwardState(SSFailR, "read but session fail state", o, a) {}
StateSSDoneR::StateSSDoneR(StateMachine* o, TransitionAlgorithm* a) : ForwardState(SSDoneR, "read session success state", o, a) {}
StateRQSuccess::StateRQSuccess(StateMachine* o, TransitionAlgorithm* a) : ForwardState(RQSuccess, "request success state", o, a) {}

void StateWrite::action(SMEvent* event)
{
    auto* io = dynamic_cast<IOEvent*>(event);
    if (!io) {
        printLine("cast to io event fail in write state");
        return;
    }
    if (!io->device)
        throw QelDeviceException("empty device in write state\n");
    // A failure is only stored and printed, as the algorithm decides what follows. IORedLeadAlgo
    // answers codes 3 and 4 with this state again while retries are left, so with two retries the
    // same bytes can be written three times; code 5 isn't repeated here.
    io->result = io->device->write(io->data, io->length, io->timeout);
    if (!io->result.ok())
        printLine("write error " + io->result.message() + " - " + std::to_string(io->result.detail()));
}

void StateRead::action(SMEvent* event)
{
    auto* io = dynamic_cast<IOEvent*>(event);
    if (!io) {
        printLine("cast to io event fail in read state");
        return;
    }
    if (!io->device)
        throw QelDeviceException("empty device in read state\n");
    // Unlike a write, a read is repeated on any code but 6 while retries are left, session failure
    // 5 included.
    io->result = io->device->read(io->data, io->length, io->timeout);
    if (!io->result.ok())
        printLine("read error " + io->result.message());
}

// Each call makes a new object that the caller must hand on or delete; IOProxy gives it to its
// machine.
State* StateFactory::create(int id) const
{
    StateMachine* m = m_machine;
    TransitionAlgorithm* a = m_algorithm;
    switch (id) {
    case ReadyW: return new StateReadyW(m);
    case Writing: return new StateWrite(m, a);
    case DeniedW: return new StateDeniedW(m, a);
    case DevBusyW: return new StateDevBusyW(m, a);
    case SSFailW: return new StateSSFailW(m, a);
    case SSDoneW: return new StateSSDoneW(m, a);
    case ReadyR: return new StateReadyR(m);
    case Reading: return new StateRead(m, a);
    case DeniedR: return new StateDeniedR(m, a);
    case DevBusyR: return new StateDevBusyR(m, a);
    case SSFailR: return new StateSSFailR(m, a);
    case SSDoneR: return new StateSSDoneR(m, a);
    case RFinishFailW: return new StateRFinishFailW(m);
    case RUnFinishW: return new StateRUnFinishW(m);
    case RUnFinishR: return new StateRUnFinishR(m);
    case RQSuccess: return new StateRQSuccess(m, a);
    // Ids such as 1 or 18 end here, and IOProxy turns the null into an exception.
    default: return nullptr;
    }
}

} // namespace Qel::Model
