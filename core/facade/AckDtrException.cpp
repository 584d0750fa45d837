/*
 * Defines the exception's members out of line; message and code pass unchanged to the base class,
 * which stores nothing extra here.
 */
#include "core/facade/AckDtrException.h"

namespace Qel::Model {

AckDtrException::AckDtrException(const std::string& message, std::uint32_t code)
    : QelExceptionBase(message, code) {}

AckDtrException::AckDtrException(const AckDtrException& other) = default;

AckDtrException& AckDtrException::operator=(const AckDtrException& other) = default;

AckDtrException::~AckDtrException() = default;

} // namespace Qel::Model
