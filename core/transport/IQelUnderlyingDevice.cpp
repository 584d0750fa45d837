/*
 * Defines the interface's virtual destructor, which lets owners delete implementations through it.
 */
#include "core/transport/IQelUnderlyingDevice.h"

namespace Qel::Model {

IQelUnderlyingDevice::~IQelUnderlyingDevice() = default;

} // namespace Qel::Model
