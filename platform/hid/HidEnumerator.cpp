/*
 * Picks the source of HID interfaces on each call: virtual controllers when the environment
 * variable is set and non-empty, the machine's hidraw nodes otherwise.
 */
#include "platform/hid/HidEnumerator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/hid/HidrawEnumerator.h"
#include "platform/hid/VirtualHidRegistry.h"

namespace platform {

HidEnumerator::~HidEnumerator() = default;

std::shared_ptr<const HidEnumerator> createHidEnumerator()
{
    const char* file = std::getenv(kVirtualHidVariable);
    if (file && *file) {
        std::string error;
        if (!VirtualHidRegistry::instance().loadFileOnce(file, &error)) {
            static std::atomic<bool> told{false}; // once per process, not per search
            if (!told.exchange(true))
                std::fprintf(stderr, "%s: %s\n", kVirtualHidVariable, error.c_str());
        }
        // A failed load still ends here, so a bad file never falls back to the real devices.
        return std::make_shared<VirtualHidEnumerator>();
    }
    return std::make_shared<HidrawEnumerator>();
}

} // namespace platform
