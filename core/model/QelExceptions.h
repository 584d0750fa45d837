#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

// Common shape of the core library's exceptions: an owned message and an
// unsigned code. what() always returns the own message.
class MALVEK_API QelExceptionBase : public std::exception {
public:
    ~QelExceptionBase() override;
    const char* what() const noexcept override;
    virtual std::uint32_t getErrCode() const noexcept;

protected:
    QelExceptionBase() = default;
    explicit QelExceptionBase(const std::string& message, std::uint32_t code = 0);
    QelExceptionBase(const QelExceptionBase& other) = default;
    QelExceptionBase& operator=(const QelExceptionBase& other) = default;

private:
    std::string m_message;
    std::uint32_t m_errCode = 0;
};

// Thrown by components, methods, operations, the command database reader and
// the factories.
class MALVEK_API QelCmdModuleException : public QelExceptionBase {
public:
    QelCmdModuleException(const std::string& message, std::uint32_t code);
    explicit QelCmdModuleException(const std::string& message);
    QelCmdModuleException(const QelCmdModuleException& other);
    QelCmdModuleException& operator=(const QelCmdModuleException& other);
    ~QelCmdModuleException() override;

private:
    QelCmdModuleException();
};

// Thrown by the core facade, the named-operation call, the chip operations and
// the time-out and 4-byte length methods.
class MALVEK_API QelCoreException : public QelExceptionBase {
public:
    QelCoreException(const std::string& message, std::uint32_t code);
    explicit QelCoreException(const std::string& message);
    QelCoreException(const QelCoreException& other);
    QelCoreException& operator=(const QelCoreException& other);
    ~QelCoreException() override;

private:
    QelCoreException();
};

// Thrown by the device transport on set-up errors and misuse. Not exported.
class QelDeviceException : public QelExceptionBase {
public:
    explicit QelDeviceException(const std::string& message);
    QelDeviceException(const QelDeviceException& other);
    QelDeviceException& operator=(const QelDeviceException&) = delete;
    ~QelDeviceException() override;

private:
    QelDeviceException();
};

} // namespace Qel::Model
