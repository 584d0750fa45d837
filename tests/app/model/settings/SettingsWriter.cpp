// Another copy of the program writing its own keys of one settings file,
// started by the settings tests several at once:
//
//   settings_writer <file> <keys> <count>
//
// It waits until its standard input ends (the test starts every writer
// first and then lets them all go), then writes its keys `count` times, with
// the values 1 to count:
//   autoback    [Configuration] AutoBack and [ParmPhase] PageA
//   favorites   [Configuration] MyFavorite ("Fav<n>#") and [ParmPhase] PageB
//   mtu         [FwType] MTU, through the update-tool settings
// Exit code 0 when every write reported success, 1 when one did not, 2 for
// arguments it does not know.

#include "app/model/settings/FwUpdateSettings.h"
#include "app/model/settings/SettingsKeys.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string file = argv[1];
    const std::string keys = argv[2];
    const int count = std::atoi(argv[3]);
    if (keys != "autoback" && keys != "favorites" && keys != "mtu")
        return 2;

    char buffer[64];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }

    const settings::OfflineToolKeys offline(file);
    FwUpdateSettings update(file);
    bool ok = true;
    for (int n = 1; n <= count; ++n) {
        if (keys == "autoback") {
            ok = offline.setAutoBack(n) && ok;
            ok = offline.setParmPhase("PageA", n) && ok;
        } else if (keys == "favorites") {
            ok = offline.setMyFavorite("Fav" + std::to_string(n) + "#") && ok;
            ok = offline.setParmPhase("PageB", n) && ok;
        } else {
            update.mtu = n;
            ok = update.save() && ok;
        }
    }
    return ok ? 0 : 1;
}
