#pragma once

#include <string>
#include <vector>

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// The slave form of an operation (BURST_READ_S, BURST_WRITE_S,
// CTL_CHANGE_MODE_S): runs the core's plain operation with its slave
// attribute set to "1" and its ChipAddress attribute set to the value of the
// ChipAddress argument, and puts both texts back after it returned (an
// exception leaves them set). Frees ChipAddress; the plain operation frees
// the arguments it frees.
class SlaveWrapper : public ChipOperation {
public:
    // One argument passed on: by name, and whether the plain operation frees
    // it (it then gets a copy, and the wrapper frees the original when it
    // returns) or it stays the caller's (data that receives an answer).
    struct Forward {
        const char* name;
        bool freed;
    };

    SlaveWrapper(const std::string& name, const char* inner, const char* slaveKey, std::vector<Forward> forwards);

protected:
    int run(QelCore& core, RunArguments& args) override;

private:
    const char* m_inner;
    const char* m_slaveKey;
    std::vector<Forward> m_forwards;
};

} // namespace Qel::Model
