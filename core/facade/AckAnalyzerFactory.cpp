/*
 * Chooses the acknowledgement analyser for a command by comparing the bus, chip family and
 * successive bus with fixed platform values. The shared factory object holds no state, so create
 * depends on its arguments alone, and a combination it does not list ends in an exception rather
 * than a null pointer.
 */
#include "core/facade/AckAnalyzerFactory.h"

#include "core/facade/AckAnalyzers.h"
#include "core/facade/AckDtrException.h"
#include "core/model/AttributeKeys.h"

namespace Qel::Model {

namespace Values = AttributeKeys::PlatformValues;

AckAnalyzerFactory* AckAnalyzerFactory::instance()
{
    static AckAnalyzerFactory factory;
    return &factory;
}

IAckAnalyzer* AckAnalyzerFactory::create(Component* command, const std::string& interface,
                                         const std::string& deviceId,
                                         const std::string& successiveInterface) const
{
    const bool vyl = deviceId == Values::DeviceIdVyl;
    const bool kez = deviceId == Values::DeviceIdKez;
    if (interface == Values::HidUsb || interface == Values::HidRaw) {
        // Tested before the plain Vyl case, which would otherwise match first and hide the bridge.
        if (vyl && successiveInterface == Values::I2C)
            return new UsbBI2CAckVylAnalyzer(command);
        if (vyl)
            return new UsbAckVylAnalyzer(command);
        if (kez)
            return new UsbAckAnalyzer(command);
        throw AckDtrException("Unknow dev type " + deviceId);
    }
    // The chip family is not looked at on plain I2C, so no deviceId is refused here.
    if (interface == Values::I2C)
        return new I2cAckAnalyzer(command);
    if (interface == Values::HidI2C) {
        if (vyl)
            return new I2CAckVylAnalyzer(command);
        if (kez)
            return new I2cAckAnalyzer(command);
        throw AckDtrException("Unknow dev type " + deviceId);
    }
    throw AckDtrException("Unknow ack type " + interface);
}

} // namespace Qel::Model
