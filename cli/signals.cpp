// SPDX-License-Identifier: MIT
#include "cli/signals.h"

#include <csignal>

namespace kelvaro::cli {

namespace {

StopRequest stopRequest;

void requestStop(int signal)
{
    stopRequest.signal = signal;
    stopRequest.requested = true;
}

} // namespace

const StopRequest &handleStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a question waiting for its answer gives up
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return stopRequest;
}

} // namespace kelvaro::cli
