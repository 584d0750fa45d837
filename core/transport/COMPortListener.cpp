/*
 * Backs a generic listener with a serial port: open, close and read go straight to one owned
 * wrapper that lives as long as the listener.
 */
#include "core/transport/COMPortListener.h"

#include "core/model/Conversions.h"
#include "core/transport/COMPortWrapper.h"

namespace Qel::Model {

Listener::Listener(int kind, std::string name, int value) : m_kind(kind), m_name(std::move(name)), m_value(value) {}

Listener::~Listener() = default;

bool Listener::reopen()
{
    // The result of close is ignored, so a failed close still leads to an open.
    close();
    return open();
}

COMPortListener::COMPortListener(int port, const std::string& name, int value)
    : Listener(kComPortKind, name, value), m_port(port), m_wrapper(std::make_unique<COMPortWrapper>())
{
}

// Defaulted here because unique_ptr needs the complete COMPortWrapper, which the header only
// forward-declares.
COMPortListener::~COMPortListener() = default;

bool COMPortListener::open()
{
    return m_wrapper->open(toString<int>(m_port));
}

bool COMPortListener::close()
{
    m_wrapper->close();
    return true;
}

bool COMPortListener::read(void* buffer, unsigned length, unsigned* received)
{
    return m_wrapper->read(buffer, length, received);
}

} // namespace Qel::Model
