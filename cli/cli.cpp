// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include "cli/folderplan.h"
#include "cli/jsonreport.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/runner.h"
#include "cli/textreport.h"
#include "cli/usage.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

namespace kelvaro::cli {

namespace {

// Writes and flushes at once, so that a failed write shows on the stream now and not later: a
// stream in a failed state turns the answer into UsageError, the status that covers output that
// could not be written.
int show(Environment &env, const std::string &text)
{
    env.out << text << std::flush;
    if (!env.out) {
        env.err << message(kCannotWrite);
        return UsageError;
    }
    return Success;
}

// The one place that tells a person's output from a program's.
std::unique_ptr<Report> makeReport(const Options &options, const FolderPlan &plan)
{
    // Only the text report takes the recursive option; both learn from the plan whether several
    // folders are listed.
    if (options.json)
        return std::make_unique<JsonReport>(plan.severalFolders);
    return std::make_unique<TextReport>(plan.severalFolders, options.recursive);
}

} // namespace

int run(const std::vector<std::string> &args, Environment &env)
{
    // The parse yields either a UsageProblem or Options; a problem goes to the error stream with
    // status 2 before anything is planned.
    const ParsedCommandLine parsed = parseCommandLine(args, env.stdinIsTerminal, env.processors);
    if (const auto *problem = std::get_if<UsageProblem>(&parsed)) {
        env.err << usageMessage(*problem);
        return UsageError;
    }
    const auto &options = std::get<Options>(parsed);
    // Help and version return before any folder is planned or read.
    if (options.help)
        return show(env, usage());
    if (options.version)
        return show(env, versionLine());
    FolderPlan plan = planFolders(options, env);
    const std::unique_ptr<Report> report = makeReport(options, plan);
    // The runner keeps a reference to the report, so the report is declared first and is destroyed
    // after the runner.
    Runner runner(options, env, *report, std::move(plan.folders));
    return runner.run();
}

} // namespace kelvaro::cli
