/*
 * Gives each setting its section, key and default and passes the call on to the private-profile
 * functions. The objects hold nothing but the file path, which is why even the setters are const.
 */
#include "app/model/settings/SettingsKeys.h"

#include "platform/PrivateProfile.h"

#include <cstdio>
#include <utility>

#include <strings.h>

namespace settings {

OfflineToolKeys::OfflineToolKeys(std::string file)
    : file_(std::move(file))
{
}

int OfflineToolKeys::direction() const
{
    return platform::profileGetInt(file_, "DisplayMode", "Direction", 0);
}

int OfflineToolKeys::autoBack() const
{
    return platform::profileGetInt(file_, "Configuration", "AutoBack", 0);
}

bool OfflineToolKeys::setAutoBack(int value) const
{
    char text[16];
    // The width of 1 pads nothing: 0 gives "0" and 12 gives "12". The longest 32-bit int takes 11
    // characters, so it fits with its terminator.
    std::snprintf(text, sizeof text, "%01d", value);
    return platform::profileWriteString(file_, "Configuration", "AutoBack", text);
}

std::string OfflineToolKeys::myFavorite() const
{
    return platform::profileGetString(file_, "Configuration", "MyFavorite", "");
}

bool OfflineToolKeys::setMyFavorite(const std::string& names) const
{
    return platform::profileWriteString(file_, "Configuration", "MyFavorite", names);
}

bool OfflineToolKeys::channelOverStdWarning() const
{
    return platform::profileGetInt(file_, "ShowWarning", "Channel_OverStd", 0) == 1;
}

bool OfflineToolKeys::usbDescIdMismatchWarning() const
{
    return platform::profileGetInt(file_, "ShowWarning", "USBDescId_Mismatch", 0) == 1;
}

int OfflineToolKeys::parmPhase(const std::string& page) const
{
    // The page name is itself the key, so a renamed page no longer finds the phase saved under its
    // old name.
    return platform::profileGetInt(file_, "ParmPhase", page, 0);
}

bool OfflineToolKeys::setParmPhase(const std::string& page, int phase) const
{
    return platform::profileWriteString(file_, "ParmPhase", page, std::to_string(phase));
}

OnlineToolKeys::OnlineToolKeys(std::string file)
    : file_(std::move(file))
{
}

std::string OnlineToolKeys::queryRecal() const
{
    return platform::profileGetString(file_, "BootFlow", "QueryRecal", "False", kQueryRecalMaxLength);
}

bool OnlineToolKeys::queryRecalEnabled() const
{
    return isQueryRecalOn(queryRecal());
}

bool isQueryRecalOn(const std::string& queryRecal)
{
    // The whole text must match: "TRUE" is on, while "1" or "true" followed by a blank is off.
    return strcasecmp(queryRecal.c_str(), "true") == 0;
}

} // namespace settings
