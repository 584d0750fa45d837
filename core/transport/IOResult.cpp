/*
 * Builds outcome values; plain success carries code 0, not the 6 of a finished transfer.
 */
#include "core/transport/IOResult.h"

#include <utility>

namespace Qel::Model {

IOResult::IOResult(bool ok, std::string message, int code, int detail)
    : m_ok(ok), m_message(std::move(message)), m_code(code), m_detail(detail)
{
}

IOResult IOResult::success()
{
    return IOResult(true, "success", 0, 0);
}

} // namespace Qel::Model
