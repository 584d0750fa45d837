/*
 * Implements the exception types, which share one base that holds the message and the code. The
 * derived classes add no state; they exist so that callers can catch by origin, or catch
 * QelExceptionBase for all of them.
 */
#include "core/model/QelExceptions.h"

namespace Qel::Model {

QelExceptionBase::QelExceptionBase(const std::string& message, std::uint32_t code)
    : m_message(message), m_errCode(code) {}

QelExceptionBase::~QelExceptionBase() = default;

// The pointer refers to the exception's own string, so it must not be used after the exception
// object is gone.
const char* QelExceptionBase::what() const noexcept { return m_message.c_str(); }

std::uint32_t QelExceptionBase::getErrCode() const noexcept { return m_errCode; }

QelCmdModuleException::QelCmdModuleException() = default;
QelCmdModuleException::QelCmdModuleException(const std::string& message, std::uint32_t code)
    : QelExceptionBase(message, code) {}
// Without an explicit code getErrCode() returns 0, so 0 does not tell a caller which error
// occurred.
QelCmdModuleException::QelCmdModuleException(const std::string& message)
    : QelExceptionBase(message, 0) {}
QelCmdModuleException::QelCmdModuleException(const QelCmdModuleException& other) = default;
QelCmdModuleException& QelCmdModuleException::operator=(const QelCmdModuleException& other) = default;
QelCmdModuleException::~QelCmdModuleException() = default;

QelCoreException::QelCoreException() = default;
QelCoreException::QelCoreException(const std::string& message, std::uint32_t code)
    : QelExceptionBase(message, code) {}
QelCoreException::QelCoreException(const std::string& message) : QelExceptionBase(message, 0) {}
QelCoreException::QelCoreException(const QelCoreException& other) = default;
QelCoreException& QelCoreException::operator=(const QelCoreException& other) = default;
QelCoreException::~QelCoreException() = default;

// Takes no code in any constructor, so getErrCode() is 0 for every device exception made here.
QelDeviceException::QelDeviceException() = default;
QelDeviceException::QelDeviceException(const std::string& message) : QelExceptionBase(message, 0) {}
QelDeviceException::QelDeviceException(const QelDeviceException& other) = default;
QelDeviceException::~QelDeviceException() = default;

} // namespace Qel::Model
