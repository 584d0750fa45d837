#pragma once

#include <string>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

class Method;

// Makes the command model's methods by their registered name:
// "serialize", "deserialize", "value", "calculateTimeout", "copyLength",
// "getValidLength", "crc" and "checkCrc" (case-sensitive). One per process.
class MethodFactory {
public:
    static MethodFactory* instance();

    // A new method owned by the caller; an unknown name throws
    // QelCmdModuleException.
    Method* create(const std::string& name) const;

    MethodFactory(const MethodFactory&) = delete;
    MethodFactory& operator=(const MethodFactory&) = delete;

private:
    MethodFactory() = default;
};

} // namespace Qel::Model
