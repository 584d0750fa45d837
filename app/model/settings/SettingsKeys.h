#pragma once

// Settings (app/model/settings/): where the two settings files live, their
// keys, the update-tool settings and the favourites.
//
// The keys of the two settings files that the program reads and writes
// directly (private-profile access), each with its default. The update-tool
// keys of offlinetool.ini belong to FwUpdateSettings.
//
// Every call reads or writes the file anew; nothing is cached. The file paths
// default to the ones fixed at start-up (SettingsPaths.h), so a change of the
// current folder never moves them.

#include "app/model/settings/SettingsPaths.h"

#include <cstddef>
#include <string>

namespace settings {

// Longest text the QueryRecal reader takes, as its buffer held it.
inline constexpr std::size_t kQueryRecalMaxLength = 10;

// offlinetool.ini
class OfflineToolKeys {
public:
    explicit OfflineToolKeys(std::string file = offlineToolIni());

    // [DisplayMode] Direction, 0: nonzero shows the tabs vertically.
    int direction() const;

    // [Configuration] AutoBack, 0: the "Auto Back Up" check box.
    int autoBack() const;
    bool setAutoBack(int value) const;

    // [Configuration] MyFavorite, empty: favourite parameter names joined by
    // "#", read whole however long the list has grown.
    std::string myFavorite() const;
    bool setMyFavorite(const std::string& names) const;

    // [ShowWarning] Channel_OverStd and USBDescId_Mismatch, 0: exactly 1
    // turns the warning on, any other value leaves it off.
    bool channelOverStdWarning() const;
    bool usbDescIdMismatchWarning() const;

    // [ParmPhase] <page name>, 0: the page's phase (1 to 3, others "Unknown").
    int parmPhase(const std::string& page) const;
    bool setParmPhase(const std::string& page, int phase) const;

private:
    std::string file_;
};

// onlinetool.ini
class OnlineToolKeys {
public:
    explicit OnlineToolKeys(std::string file = onlineToolIni());

    // [BootFlow] QueryRecal, "False", at most 10 characters.
    std::string queryRecal() const;
    // QueryRecal is "true" in any mix of upper and lower case: Connect asks
    // whether the recalibration is done.
    bool queryRecalEnabled() const;

private:
    std::string file_;
};

// A QueryRecal text that turns the recalibration query on ("true" in any
// case); the main dialog keeps the text it read at start-up.
bool isQueryRecalOn(const std::string& queryRecal);

} // namespace settings
