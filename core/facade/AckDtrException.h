#pragma once

#include <cstdint>
#include <string>

#include "core/model/QelExceptions.h"

namespace Qel::Model {

// Thrown by the acknowledgement holder, its factory and its analysers. The
// core turns it into a QelCoreException ("Execute command fail : ..." in a
// command, "Initial qel device fail : ..." during boot).
class AckDtrException : public QelExceptionBase {
public:
    explicit AckDtrException(const std::string& message, std::uint32_t code = 0);
    AckDtrException(const AckDtrException& other);
    AckDtrException& operator=(const AckDtrException& other);
    ~AckDtrException() override;
};

} // namespace Qel::Model
