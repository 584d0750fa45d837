#pragma once

namespace platform {

// Whether the system counts as one of the old Windows versions (major version
// 5 or lower) on which every device that does not ask for feature-report
// control gets the worker-thread I/O handlers. Always false on Linux unless a
// test sets it.
bool isLegacyOs();
void setLegacyOs(bool legacy);

} // namespace platform
