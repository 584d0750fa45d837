/*
 * Runs a plain operation in slave form. The arguments are gathered first, as copies or as the
 * caller's own components, and then handed by position to the operation named by m_inner inside
 * chipops::runAsSlave.
 */
#include "core/facade/chipops/SlaveWrapper.h"

#include <memory>

#include "core/model/QelExceptions.h"

namespace Qel::Model {

SlaveWrapper::SlaveWrapper(const std::string& name, const char* inner, const char* slaveKey,
                           std::vector<Forward> forwards)
    : ChipOperation(name), m_inner(inner), m_slaveKey(slaveKey), m_forwards(std::move(forwards))
{
}

int SlaveWrapper::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"ChipAddress"});
    // Owns the copies until the inner operation has returned; passed holds bare pointers to them
    // in the order of m_forwards.
    std::vector<std::unique_ptr<Component>> copies;
    std::vector<Component*> passed;
    for (const Forward& forward : m_forwards) {
        if (forward.freed) {
            args.freeOnReturn({forward.name});
            copies.push_back(args.copy(forward.name));
            passed.push_back(copies.back().get());
        } else {
            passed.push_back(args[forward.name]);
        }
    }
    const int chip = args.value("ChipAddress");
    return chipops::runAsSlave(core, m_inner, m_slaveKey, chip, [&] {
        int result = 0;
        // The list length picks the call: one argument for a single forward, three for the burst
        // operations.
        if (passed.size() == 1)
            result = doOperation(&core, m_inner, passed[0]);
        else if (passed.size() == 3)
            result = doOperation(&core, m_inner, passed[0], passed[1], passed[2]);
        else
            throw QelCmdModuleException("unexpected argument count in " + name());
        // The plain operation freed the copies it was handed.
        for (std::unique_ptr<Component>& copy : copies)
            copy.release();
        return result;
    });
}

} // namespace Qel::Model
