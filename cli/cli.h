// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_CLI_H
#define KELVARO_CLI_CLI_H

#include <iosfwd>
#include <string>
#include <vector>

namespace kelvaro::cli {

// Exit statuses of kelvaro-cli.
enum ExitStatus : int {
    Success = 0,       // the preview ran, or every file in scope was renamed
    NotAllRenamed = 1, // some file in scope kept its name, or the rename was declined
    UsageError = 2,    // bad arguments, or a folder that cannot be listed; nothing was renamed
};

// Runs kelvaro-cli on `args` (the arguments after the program name). The table and the summary go to
// `out`; messages, warnings and the confirmation question go to `err`. `interactive` tells that `in`
// is a terminal a person can answer on; otherwise renaming needs --yes. Returns the exit status.
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err, bool interactive);

// The --help text.
std::string usage();

} // namespace kelvaro::cli

#endif
