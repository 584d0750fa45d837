#pragma once

#include "core/transport/StateMachine.h"

namespace Qel::Model {

class IQelUnderlyingDevice;
class RQPackage;

// The I/O state machine of one device: states 2 to 17, driven by the
// transition algorithm it owns. A request returns the id of the state it
// ended in.
class IOProxy : public StateMachine {
public:
    // Throws QelDeviceException for a null device or algorithm, or when the
    // states cannot be built. Takes the algorithm.
    IOProxy(IQelUnderlyingDevice* device, TransitionAlgorithm* algorithm);
    ~IOProxy() override;

    // Id 0 stands for the initial state ("Ready to write").
    bool reset(int id);
    // One request of type 1 (write) or 2 (read) with the package's selected
    // buffer.
    int request(RQPackage* package, int type);
    int write(RQPackage* package);
    int read(RQPackage* package);

    IQelUnderlyingDevice* device() const { return m_device; }
    TransitionAlgorithm* algorithm() const { return m_algorithm; }

private:
    TransitionAlgorithm* m_algorithm = nullptr; // owned
    State* m_initial = nullptr;
    IQelUnderlyingDevice* m_device = nullptr; // not owned
};

} // namespace Qel::Model
