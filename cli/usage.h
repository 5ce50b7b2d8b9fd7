// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_USAGE_H
#define KELVARO_CLI_USAGE_H

#include <string>

namespace kelvaro::cli {

// The --help text.
std::string usage();

// The --version line: the program and the version of the build.
std::string versionLine();

} // namespace kelvaro::cli

#endif
