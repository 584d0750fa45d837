/*
 * Sends the mode words that switch the touch reports on or off, retrying the central pair until
 * both are acknowledged. The constructors put the words, command names, attribute names and error
 * text into m_settings, and run works from that alone, so a derived class changes the sequence by
 * passing other settings. sendModeWord is the one path to the device.
 */
#include "core/facade/kez/ReportToOS_Kez.h"

#include <memory>

#include "core/facade/CptFactoryFacade.h"
#include "core/model/AttributeKeys.h"
#include "core/model/QelExceptions.h"
#include "platform/Clock.h"

namespace Qel::Model {

ReportToOS_Kez::ReportToOS_Kez()
    : ReportToOS_Kez(Settings{{0x0F01, 0x0120, 0x0950},
                              {0x0F00, 0x0121, 0x0951},
                              "Kez_85",
                              "Kez_ACK",
                              "Counter",
                              "DelayRetry",
                              "DelaySetting",
                              "Unknow boolean setting in ReportToOS_Kez",
                              false})
{
    // The names must match those given in the settings above, because run looks its counts and
    // pauses up through them.
    addAttribute("Counter", "3");
    addAttribute("DelayRetry", "200");
    addAttribute("DelaySetting", "500");
}

ReportToOS_Kez::ReportToOS_Kez(const Settings& settings)
    : ChipOperation("CTL_REPORT_TO_OS"), m_settings(settings)
{
}

int ReportToOS_Kez::run(QelCore& core, RunArguments& args)
{
    args.freeOnReturn({"IsReport"});
    const unsigned char flag = args["IsReport"]->data(0);
    // A bad byte throws here, before any mode word has been sent.
    if (flag > 1)
        throw QelCoreException(m_settings.unknown);
    const bool on = flag == 1;
    const std::uint16_t* words = on ? m_settings.on : m_settings.off;
    std::unique_ptr<Component> modes[3];
    for (int i = 0; i < 3; ++i)
        modes[i].reset(chipops::provider(core).mode(&core, static_cast<std::int16_t>(words[i])));

    const bool bridge =
        core.attribute(AttributeKeys::DeviceKeys::SubProtocol) == AttributeKeys::PlatformValues::HidUsbBridge;
    if (bridge && !on && !sendModeWord(core, modes[0].get()))
        return 0;

    bool ok = false;
    const int tries = number(m_settings.tries);
    // Each try starts again at w2, and w1 is skipped when w2 fails. The pause also follows the
    // last failed try, so the defaults wait 3 times 200 ms before giving up.
    for (int i = 0; i < tries; ++i) {
        if (sendModeWord(core, modes[2].get()) && sendModeWord(core, modes[1].get())) {
            ok = true;
            break;
        }
        platform::sleepMs(number(m_settings.retryPause));
    }

    // The closing w0 goes out even when all tries failed. If it fails, the method returns without
    // the DelaySetting pause.
    if (bridge && on && !sendModeWord(core, modes[0].get()))
        return m_settings.closingFailureFails ? 0 : (ok ? 1 : 0);
    if (ok)
        platform::sleepMs(number(m_settings.settlePause));
    return ok ? 1 : 0;
}

bool ReportToOS_Kez::sendModeWord(QelCore& core, const Component* mode)
{
    Component* command = this->command(m_settings.command);
    chipops::fillField(command, "Mode", mode);
    return chipops::send(core, command, this->command(m_settings.ack));
}

} // namespace Qel::Model
