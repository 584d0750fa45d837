/*
 * Resolves the chip family once, in the constructor, and forwards create to it, so later changes
 * to the core's device type or the registry do not affect an existing object.
 */
#include "core/facade/OpInstanceFactory.h"

#include "core/facade/OpFamilyRegistry.h"
#include "core/facade/QelCore.h"
#include "core/model/AttributeKeys.h"
#include "core/model/Operation.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

AbstractOpInstanceFactory::~AbstractOpInstanceFactory() = default;

OpInstanceFactory::OpInstanceFactory(const QelCore* core)
{
    // A null core is looked up as an empty type, which throws below unless a family is registered
    // under it.
    const std::string deviceType = core ? core->attribute(AttributeKeys::DeviceKeys::DeviceType) : std::string();
    m_familyFactory = OpFamilyRegistry::instance().make(deviceType);
    if (!m_familyFactory)
        throw QelCmdModuleException("Unknow device type when try to cretae operation factory");
}

OpInstanceFactory::~OpInstanceFactory() = default;

Operation* OpInstanceFactory::create(const std::string& className) { return m_familyFactory->create(className); }

} // namespace Qel::Model
