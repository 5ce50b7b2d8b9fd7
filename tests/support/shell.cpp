// SPDX-License-Identifier: MIT
#include "tests/support/shell.h"

#include "tests/support/tempdir.h"

#include <cstdlib>
#include <sys/wait.h>

namespace kelvaro::testing {

// Wraps the argument in single quotes and turns each quote inside it into '\'', so it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string &arg)
{
    std::string result = "'";
    for (char c : arg)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Stdin comes from /dev/null. `stdoutTo` is pasted in as is, so it must already be quoted, and
// then `out` stays empty. The status is -1 when the shell did not exit normally.
Outcome runCommand(const std::string &command, const TempDir &scratch, const std::string &stdoutTo)
{
    const std::string out = stdoutTo.empty() ? shellQuoted(scratch.file("out")) : stdoutTo;
    const std::string line = command + " </dev/null >" + out + " 2>" + shellQuoted(scratch.file("err"));
    const int raw = std::system(line.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = stdoutTo.empty() ? readFile(scratch.file("out")) : std::string();
    run.err = readFile(scratch.file("err"));
    return run;
}

} // namespace kelvaro::testing
