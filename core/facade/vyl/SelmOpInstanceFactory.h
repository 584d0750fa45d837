#pragma once

#include <string>

#include "core/facade/OpInstanceFactory.h"

namespace Qel::Model {

// Makes the operations of the Vyl family by their class name ("Read_Vyl",
// "BurstRead_HID_I2C_Vyl", ...): null for an empty name, QelCmdModuleException
// "unknow name in mapping operation name( <name> ) to operation object" for
// a name the family does not have.
class SelmOpInstanceFactory : public AbstractOpInstanceFactory {
public:
    Operation* create(const std::string& className) override;
};

} // namespace Qel::Model
