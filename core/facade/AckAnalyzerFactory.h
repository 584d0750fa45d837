#pragma once

#include <string>

namespace Qel::Model {

class Component;
class IAckAnalyzer;

// Makes the analyser for a command from its bus and chip family:
//   "HID_USB"/"HID_RAW": Vyl with Successive_Interface "I2C" -> UsbBI2CAckVylAnalyzer,
//                        other Vyl -> UsbAckVylAnalyzer, Kez -> UsbAckAnalyzer
//   "I2C":               I2cAckAnalyzer
//   "HID_I2C":           Vyl -> I2CAckVylAnalyzer, Kez -> I2cAckAnalyzer
// Another DeviceID throws AckDtrException "Unknow dev type <id>", another
// Interface "Unknow ack type <interface>". One instance per process.
class AckAnalyzerFactory {
public:
    static AckAnalyzerFactory* instance();

    // A new analyser owned by the caller.
    IAckAnalyzer* create(Component* command, const std::string& interface, const std::string& deviceId,
                         const std::string& successiveInterface) const;

    AckAnalyzerFactory(const AckAnalyzerFactory&) = delete;
    AckAnalyzerFactory& operator=(const AckAnalyzerFactory&) = delete;

private:
    AckAnalyzerFactory() = default;
};

} // namespace Qel::Model
