/*
 * Builds the I/O states, hands them to the state machine and turns each package into an event that
 * drives it. The algorithm picks the state the event goes to first: with IORedLeadAlgo, a write in
 * state 2 goes to 3, where the device is written.
 */
#include "core/transport/IOProxy.h"

#include <memory>

#include "core/model/QelExceptions.h"
#include "core/transport/IOStates.h"
#include "core/transport/RQPackage.h"

namespace Qel::Model {

namespace {
constexpr int kCapacity = 20;
}

IOProxy::IOProxy(IQelUnderlyingDevice* device, TransitionAlgorithm* algorithm) : StateMachine(kCapacity)
{
    // Owns the algorithm until the constructor is done: the destructor doesn't run after a throw
    // here, so m_algorithm is set last.
    std::unique_ptr<TransitionAlgorithm> algo(algorithm);
    if (!device)
        throw QelDeviceException("empty device for IO porxy\n");
    if (!algorithm)
        throw QelDeviceException("empty transition algorithm for IO porxy\n");
    m_device = device;
    clearStates();
    StateFactory factory(this, algorithm);
    // Ids 2 to 17 make 16 states, within kCapacity.
    for (int id = ReadyW; id <= RQSuccess; ++id) {
        State* s = factory.create(id);
        if (!s)
            throw QelDeviceException("can't create new state when create state machine\n");
        if (!addState(s)) {
            // The machine didn't take the state, so it is still ours to free.
            delete s;
            throw QelDeviceException("can't add state to state machine\n");
        }
    }
    m_initial = state(ReadyW);
    setState(ReadyW);
    m_algorithm = algo.release();
}

IOProxy::~IOProxy()
{
    // The states hold the algorithm without owning it; they go first.
    clearStates();
    delete m_algorithm;
}

bool IOProxy::reset(int id)
{
    if (id == 0)
        id = m_initial ? m_initial->id() : ReadyW;
    return setState(id);
}

int IOProxy::request(RQPackage* package, int type)
{
    if (!package)
        throw QelDeviceException("empty package for IO porxy\n");
    std::uint8_t* data = package->data();
    const int length = package->length();
    const int timeout = package->timeout();
    auto* event = new IOEvent(type, data, length, timeout, m_device);
    // fire drops the event when the rules ignore it.
    if (!fire(m_algorithm->transition(event, this), event))
        return 0;
    return currentStateId();
}

int IOProxy::write(RQPackage* package) { return request(package, IOEvent::Write); }
int IOProxy::read(RQPackage* package) { return request(package, IOEvent::Read); }

} // namespace Qel::Model
