#pragma once

#include <memory>
#include <string>

namespace Qel::Model {

class Operation;
class QelCore;

// Makes operation objects by the class name the command database gives
// (OpClassName). A family factory knows the classes of one chip family.
class AbstractOpInstanceFactory {
public:
    virtual ~AbstractOpInstanceFactory();
    // A new operation owned by the caller; null for an empty name. A name the
    // family does not know throws QelCmdModuleException
    // "unknow name in mapping operation name( <name> ) to operation object".
    virtual Operation* create(const std::string& className) = 0;
};

// The factory of a core's chip family: the family registered for the core's
// "DeviceType" (read with QelCore::attribute, so a core setting overrides the
// device's value). Another type throws QelCmdModuleException
// "Unknow device type when try to cretae operation factory".
class OpInstanceFactory : public AbstractOpInstanceFactory {
public:
    explicit OpInstanceFactory(const QelCore* core);
    ~OpInstanceFactory() override;

    Operation* create(const std::string& className) override;

private:
    std::unique_ptr<AbstractOpInstanceFactory> m_familyFactory;
};

} // namespace Qel::Model
