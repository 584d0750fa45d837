#pragma once

#include <string>

namespace Qel::Model {

// The outcome of opening a device, of a device write or read, and of each step
// of an I/O handler. Codes: 0 plain success (or a null buffer when not ok),
// 1 open failure, 2 system failure, 3 busy, 4 refused by the system,
// 5 session failure, 6 a whole write or read done.
class IOResult {
public:
    IOResult() = default;
    IOResult(bool ok, std::string message, int code, int detail);

    bool ok() const { return m_ok; }
    std::string message() const { return m_message; }
    int code() const { return m_code; }
    int detail() const { return m_detail; }

    // (true, "success", 0, 0).
    static IOResult success();

private:
    bool m_ok = false;
    std::string m_message;
    int m_code = 0;
    int m_detail = 0;
};

} // namespace Qel::Model
