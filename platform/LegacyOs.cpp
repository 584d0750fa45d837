/*
 * Keeps one process-wide atomic flag, false until setLegacyOs changes it.
 */
#include "platform/LegacyOs.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> g_legacy{false};
}

bool isLegacyOs() { return g_legacy.load(); }
void setLegacyOs(bool legacy) { g_legacy.store(legacy); }

} // namespace platform
