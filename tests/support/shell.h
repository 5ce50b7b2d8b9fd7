// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_SHELL_H
#define KELVARO_TESTS_SHELL_H

#include <string>

namespace kelvaro::testing {

class TempDir;

// How a command run through the shell ended, and what it wrote.
struct Outcome
{
    int status = -1; // exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// `arg` as one word of a shell command, whatever bytes it holds.
std::string shellQuoted(const std::string &arg);

// Runs `command` through the shell with no input, as a script would. Standard output goes to a file in
// `scratch` and is read back, or, when `stdoutTo` is given, there (unread); standard error is read back.
Outcome runCommand(const std::string &command, const TempDir &scratch, const std::string &stdoutTo = {});

} // namespace kelvaro::testing

#endif
