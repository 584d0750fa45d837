/*
 * Holds what the handlers share and maps a request to one of four port calls, by direction and by
 * plain or feature report.
 */
#include "core/transport/IOHandler.h"

#include <cerrno>

#include "platform/hid/HidPort.h"

namespace Qel::Model {

IOHandler::IOHandler(std::string name, int kind, bool useFileApi)
    : m_name(std::move(name)), m_kind(kind), m_useFileApi(useFileApi)
{
}

IOHandler::~IOHandler() = default;

platform::PortResult IOHandler::portCall(platform::HidPort& port, int kind, bool useFileApi, std::uint8_t* data,
                                         int length, int timeoutMs, const platform::WakeUp* wake)
{
    if (kind == WriteKind)
        return useFileApi ? port.write(data, length, timeoutMs, wake) : port.setFeature(data, length, wake);
    if (kind == ReadKind)
        return useFileApi ? port.read(data, length, timeoutMs, wake) : port.getFeature(data, length, wake);
    // setKind stores any number, so a kind that is neither 1 nor 2 can get this far.
    return platform::PortResult::failed(EINVAL);
}

} // namespace Qel::Model
