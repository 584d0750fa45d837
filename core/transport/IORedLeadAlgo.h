#pragma once

#include "core/transport/StateMachine.h"

namespace Qel::Model {

// The transition rules of the I/O machine: a write or read whose transfer is
// refused, busy or (for reads) unfinished is repeated up to twice before the
// request ends in a failure state. The counters refill when a new write
// starts in "Ready to write" and a new read in "Ready to read".
class IORedLeadAlgo : public TransitionAlgorithm {
public:
    IORedLeadAlgo();
    int transition(SMEvent* event, StateMachine* machine) override;

    unsigned writeRetriesLeft() const { return m_writeRetriesLeft; }
    unsigned readRetriesLeft() const { return m_readRetriesLeft; }

private:
    int writeRule(SMEvent* event, int cur);
    int readRule(SMEvent* event, int cur);

    unsigned m_writeRetries = 2;
    unsigned m_readRetries = 2;
    unsigned m_writeRetriesLeft = 2;
    unsigned m_readRetriesLeft = 2;
};

} // namespace Qel::Model
