#pragma once

#include <memory>
#include <string>

class COMPortWrapper;

namespace Qel::Model {

// Something the core listens to besides the HID device.
class Listener {
public:
    Listener(int kind, std::string name, int value);
    virtual ~Listener();
    virtual bool open() = 0;
    virtual bool close() = 0;
    // close, then the result of open.
    virtual bool reopen();

    int kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    int value() const { return m_value; }

private:
    int m_kind;
    std::string m_name;
    int m_value; // given at construction; the listener does not use it
};

// The serial port of a Vyl USB controller (kind 2).
class COMPortListener : public Listener {
public:
    static constexpr int kComPortKind = 2;

    COMPortListener(int port, const std::string& name, int value);
    ~COMPortListener() override;

    // Opens the port by its number as decimal text.
    bool open() override;
    // Always true.
    bool close() override;
    bool read(void* buffer, unsigned length, unsigned* received);

    int port() const { return m_port; }

private:
    int m_port;
    std::unique_ptr<COMPortWrapper> m_wrapper;
};

} // namespace Qel::Model
