// SPDX-License-Identifier: MIT
#include "engine/homefolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kelvaro::engine {

std::string homeFolder()
{
    // Only an absolute $HOME is used. An empty or relative value falls through to the password
    // entry and then to "/".
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return home;
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/')
        return entry->pw_dir;
    return "/";
}

} // namespace kelvaro::engine
