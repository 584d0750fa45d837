#pragma once

#include <string>

#include "core/facade/OpInstanceFactory.h"

namespace Qel::Model {

// Makes the operations of the Kez family by their class name ("Read_Kez",
// "BurstWrite_Kez", ...): null for an empty name, QelCmdModuleException
// "unknow name in mapping operation name( <name> ) to operation object" for
// a name the family does not have.
class OrvikOpInstanceFactory : public AbstractOpInstanceFactory {
public:
    Operation* create(const std::string& className) override;
};

} // namespace Qel::Model
