// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "cli/messages.h"
#include "cli/signals.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A run over a whole library holds each folder's lock from the question to the pass: a descriptor or two
// a folder, which the soft limit of 1024 would cut short on large trees.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit); // the old limit still serves all but the largest trees
    }
}

} // namespace

int main(int argc, char *argv[])
{
    raiseDescriptorLimit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const kelvaro::cli::StopRequest &stop = kelvaro::cli::handleStopSignals();
    kelvaro::cli::Environment env(std::cin, std::cout, std::cerr);
    env.stop = &stop.requested;
    env.stopSignal = &stop.signal;
    env.stdinIsTerminal = isatty(STDIN_FILENO) == 1;
    env.stderrIsTerminal = isatty(STDERR_FILENO) == 1;
    env.processors = std::thread::hardware_concurrency(); // 0 when unknown, which counts as 1
    int status = kelvaro::cli::run(args, env);
    // What is still buffered can fail only now, and a full disk or a closed pipe must not exit 0.
    const bool reported = !std::cout;
    if (std::fflush(stdout) != 0 || std::fclose(stdout) != 0) {
        if (!reported)
            std::cerr << kelvaro::cli::message(kelvaro::cli::kCannotWrite);
        status = kelvaro::cli::UsageError;
    }
    return status;
}
