// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_CLI_H
#define KELVARO_CLI_CLI_H

#include "engine/filesystem.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro::cli {

// Exit statuses of kelvaro-cli.
enum ExitStatus : int {
    Success = 0,       // every folder was read, and every file in scope renamed when renaming
    NotAllRenamed = 1, // some file in scope kept its name, renaming was declined, or some folder was not read
    UsageError = 2,    // bad arguments, no FOLDER could be read, or standard output could not be written
    // 128 and the signal that stopped the run (130: SIGINT, 143: SIGTERM), once what was done is reported.
};

// What kelvaro-cli takes from the process it runs in, so that tests can run it in-process and inject
// what a root-run test cannot produce with permissions.
struct Environment
{
    Environment(std::istream &input, std::ostream &output, std::ostream &errors) : in(input), out(output), err(errors)
    {
    }

    std::istream &in;
    std::ostream &out;             // the tables and summaries
    std::ostream &err;             // messages, warnings, the question and the progress line
    bool stdinIsTerminal = false;  // a person can answer the question; otherwise renaming needs --yes
    bool stderrIsTerminal = false; // the progress line may be drawn
    unsigned processors = 1;       // the default of --jobs where more than 16, and a large folder's threads
    std::chrono::milliseconds progressAfter{1000};
    // Where the journals of the rename passes go. Empty: the user's ($XDG_STATE_HOME/kelvaro).
    std::string journalRoot;
    // Set when a signal (SIGINT, SIGTERM) asks the run to stop: a pass then ends after the file in hand, and
    // no folder starts after; `stopSignal` says which. None: the run cannot be interrupted.
    const std::atomic<bool> *stop = nullptr;
    const std::atomic<int> *stopSignal = nullptr;
    // One file system per folder and per listing of the walk: each serves one thread, but for its read slots,
    // which a preview uses from several threads at once. Unset: the real one.
    std::function<std::unique_ptr<engine::FileSystem>(const std::string &folder)> fileSystem;
};

// Runs kelvaro-cli on `args` (the arguments after the program name). Returns the exit status.
int run(const std::vector<std::string> &args, Environment &env);

} // namespace kelvaro::cli

#endif
