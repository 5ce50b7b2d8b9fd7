// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_SIGNALS_H
#define KELVARO_CLI_SIGNALS_H

#include <atomic>

namespace kelvaro::cli {

// What SIGINT and SIGTERM ask of a run.
struct StopRequest
{
    std::atomic<bool> requested{false};
    std::atomic<int> signal{0};
};

// From now on Ctrl-C or a kill asks the run to stop: the file in hand finishes, the journal closes, and the
// run says what it did. A closed pipe becomes an output failure like any other (SIGPIPE is ignored), so a
// pass still finishes its files and its journal. Returns the request the handlers set.
const StopRequest &handleStopSignals();

} // namespace kelvaro::cli

#endif
