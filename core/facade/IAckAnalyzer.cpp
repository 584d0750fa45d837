/*
 * Supplies what the analysers share: a default analyze that asks for another submission, a retry
 * budget, and static helpers for the session state and checksum.
 */
#include "core/facade/IAckAnalyzer.h"

#include <cstdio>

#include "core/model/Component.h"
#include "core/model/Method.h"

namespace Qel::Model {

namespace {
constexpr int kCrcMatch = 2;
}

IAckAnalyzer::IAckAnalyzer(Component* command) : m_command(command) {}

IAckAnalyzer::~IAckAnalyzer() = default;

bool IAckAnalyzer::analyze(int, Component*, DeviceSession*) { return true; }

// The count drops after the comparison: from 3 the answers are true, true, true, then false.
bool IAckAnalyzer::retryLeft() { return m_retries-- >= 1; }

int IAckAnalyzer::sessionResult(int state)
{
    switch (state) {
    case 2: return 0;
    case 14: return 1;
    case 15: return 2;
    case 16: return 3;
    default: return 4;
    }
}

bool IAckAnalyzer::checkCrc(Component* ack)
{
    if (invokeMethod<int>(ack, "checkCrc") == kCrcMatch)
        return true;
    std::printf("check crc!\n");
    std::fflush(stdout);
    return false;
}

} // namespace Qel::Model
