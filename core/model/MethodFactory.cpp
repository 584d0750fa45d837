/*
 * Maps a method name to a newly allocated Method, which the caller receives as a raw pointer.
 * Names are matched exactly, and an unknown one throws instead of giving null.
 */
#include "core/model/MethodFactory.h"

#include <memory>

#include "core/model/ComponentMethods.h"
#include "core/model/CrcMethods.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

MethodFactory* MethodFactory::instance() {
    // Built on the first call and shared from then on; C++ makes this initialisation thread-safe.
    static MethodFactory factory;
    return &factory;
}

Method* MethodFactory::create(const std::string& name) const {
    if (name == "serialize") {
        // The helpers stay in unique_ptrs until Serialize exists, so an exception in between frees
        // them. Releasing them earlier would leak.
        std::unique_ptr<Method> crc(create("crc"));
        std::unique_ptr<Method> timeout(create("calculateTimeout"));
        std::unique_ptr<Method> length(create("copyLength"));
        Method* m = new Serialize(crc.get(), timeout.get(), length.get());
        crc.release();
        timeout.release();
        length.release();
        return m;
    }
    if (name == "deserialize") return new Deserialize();
    if (name == "value") return new Value();
    if (name == "calculateTimeout") return new CalculateTimeout();
    if (name == "copyLength") return new CopyLength();
    if (name == "getValidLength") return new GetValidLength();
    if (name == "crc") return new CRC();
    if (name == "checkCrc") return new CheckCRC();
    throw QelCmdModuleException("warning : unknow method name" + name);
}

} // namespace Qel::Model
