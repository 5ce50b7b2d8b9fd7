// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_HOMEFOLDER_H
#define KELVARO_ENGINE_HOMEFOLDER_H

#include <string>

namespace kelvaro::engine {

// The user's home folder as exact bytes: $HOME when it is an absolute path, else the password database's,
// else "/". Where the work folder starts, and where the user's state lives.
std::string homeFolder();

} // namespace kelvaro::engine

#endif
