/*
 * Holds at most one acknowledgement analyser and forwards to it. A successful selectAnalyzer has
 * to come before analyze, which otherwise throws, whereas result can be asked at once and then
 * answers ACK_FAIL.
 */
#include "core/facade/AckDtr.h"

#include "core/facade/AckAnalyzerFactory.h"
#include "core/facade/AckDtrException.h"
#include "core/facade/IAckAnalyzer.h"
#include "core/model/Component.h"

namespace Qel::Model {

AckDtr::AckDtr() = default;

AckDtr::~AckDtr() = default;

void AckDtr::selectAnalyzer(Component* command)
{
    // Dropped before anything below can throw, so a failed selection cannot leave the previous
    // command's analyser answering for this one.
    m_analyzer.reset();
    if (command == nullptr)
        throw AckDtrException("empty command for ack analyzer");
    m_analyzer.reset(AckAnalyzerFactory::instance()->create(command, command->attribute("Interface"),
                                                            command->attribute("DeviceID"),
                                                            command->attribute("Successive_Interface")));
}

bool AckDtr::analyze(int state, Component* ack, DeviceSession* session)
{
    if (!m_analyzer)
        throw AckDtrException("no ack analyzer selected");
    return m_analyzer->analyze(state, ack, session);
}

_AckResult AckDtr::result() const { return m_analyzer ? m_analyzer->result() : ACK_FAIL; }

} // namespace Qel::Model
