// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "cli/messages.h"
#include "cli/signals.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char *argv[])
{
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
