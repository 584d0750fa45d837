/*
 * Returns the version text compiled in through LUNDRAX_FILE_VERSION, or an empty string.
 */
#include "platform/Version.h"

namespace platform {

std::string programFileVersion()
{
#ifdef LUNDRAX_FILE_VERSION
    return LUNDRAX_FILE_VERSION;
#else
    return std::string();
#endif
}

} // namespace platform
