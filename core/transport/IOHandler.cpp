#include "core/transport/IOHandler.h"

namespace Qel::Model {

IOHandler::IOHandler(std::string name, int kind, bool useFileApi)
    : m_name(std::move(name)), m_kind(kind), m_useFileApi(useFileApi)
{
}

IOHandler::~IOHandler() = default;

} // namespace Qel::Model
