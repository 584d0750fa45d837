#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/transport/IQelUnderlyingDevice.h"
#include "platform/hid/HidPort.h"

namespace Qel::Model {

class IOHandler;

// The platform device: one HID port with a writer and a reader handler,
// chosen at open by the "WRApi" attribute:
//   "WR_SYNCH"             worker-thread handlers, plain reports
//   "WR_SYNCH_HID_CONTROL" caller-thread handlers, feature reports
//   anything else         caller-thread handlers, plain reports
// On the old systems (platform::isLegacyOs) every device that does not ask
// for feature-report control is given "WR_SYNCH".
// A device with "CollectionInputIds" is one collection of a node that
// carries several: its transfers go through a platform::CollectionPort,
// so its reads take only that collection's input reports.
// Every write first calls off a read still in progress and drops the input
// reports already queued, so a read takes only a report that came after the
// command it answers; a read that brings fewer bytes than asked for fails.
class HidUnderlyingDevice : public IQelUnderlyingDevice {
public:
    // Without a port, open makes one for the path (platform::createHidPort).
    explicit HidUnderlyingDevice(std::unique_ptr<platform::HidPort> port = nullptr);
    ~HidUnderlyingDevice() override;
    HidUnderlyingDevice(const HidUnderlyingDevice&) = delete;
    HidUnderlyingDevice& operator=(const HidUnderlyingDevice&) = delete;

    IOResult open(const char* path, const std::map<std::string, std::string>& attributes) override;
    IOResult write(std::uint8_t* data, int length, int timeout) override;
    IOResult read(std::uint8_t* data, int length, int timeout) override;
    std::string attribute(const std::string& key) override;
    bool setLog(Log* log) override;

    IOHandler* writer() const { return m_writer; }
    IOHandler* reader() const { return m_reader; }
    platform::HidPort* port() const { return m_port.get(); }
    // What the handlers move reports through: the collection's view of the
    // port, or the port itself.
    platform::HidPort* transferPort() const;

private:
    IOResult session(IOHandler* handler, const char* name, std::uint8_t* data, int length, int timeout);
    void release();

    std::unique_ptr<platform::HidPort> m_port;
    bool m_injectedPort = false;
    std::unique_ptr<platform::HidPort> m_collection; // over m_port; null for a node of one collection
    std::map<std::string, std::string> m_attributes;
    Log* m_log = nullptr;
    IOHandler* m_writer = nullptr;
    IOHandler* m_reader = nullptr;
};

} // namespace Qel::Model
