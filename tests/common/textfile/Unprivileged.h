#pragma once

// Running a check as a user whom file modes hold. root writes a file whatever
// its mode, so a test that runs as root hands the check to a forked child that
// gives root up: the child first takes over the test's folder (so that it may
// still write there, as the user who made it could) and then becomes an
// unprivileged user. Run as any other user, the check runs as that user.

#include "tests/common/textfile/NonRegularFiles.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <grp.h>
#include <unistd.h>

// The user and group the child becomes: "nobody" on most systems.
inline constexpr uid_t kUnprivilegedUser = 65534;

// Runs `call` in a forked child as described above and returns its text, or
// nothing when the child could not give root up, failed or did not finish.
inline std::optional<std::string> runUnprivileged(const std::string& folder, const std::function<std::string()>& call)
{
    return runBounded(
        [&]() -> std::string {
            if (::geteuid() == 0) {
                std::error_code ec;
                bool owned = ::lchown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser) == 0;
                for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
                     owned && !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                    owned = ::lchown(it->path().c_str(), kUnprivilegedUser, kUnprivilegedUser) == 0;
                if (!owned || ec || ::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0
                    || ::setuid(kUnprivilegedUser) != 0)
                    ::_exit(1);
            }
            return call();
        },
        std::chrono::seconds(20));
}
