// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_OPTIONS_H
#define KELVARO_CLI_OPTIONS_H

#include "engine/numbering.h"
#include "engine/tagencoding.h"

#include <string>
#include <variant>
#include <vector>

namespace kelvaro::cli {

// Folders at a time without -j, where there are fewer processors: a folder mostly waits on its device (a cold disk, a
// USB drive, a network share's round trips), so many are in hand at once; more than this gains little on a share and
// costs a warm run on two processors its threads.
inline constexpr unsigned kDefaultJobs = 16;

// What the command line asks for, every option checked against the others.
struct Options
{
    engine::Numbering numbering = engine::Numbering::None;
    bool select = false;
    std::vector<std::string> selected{}; // --select names, exact bytes, in the order given
    bool recursive = false;
    unsigned jobs = 1; // folders at a time: -j, or else kDefaultJobs or the number of processors if more
    bool rename = false;
    bool undo = false;                                       // take back each folder's newest pass not yet undone
    bool id3v2 = false;                                      // titles from the ID3v2 tag first
    engine::TagEncoding encoding = engine::TagEncoding::Gbk; // the code page of the tags' text
    bool yes = false;
    bool json = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> folders{}; // as given

    friend bool operator==(const Options &, const Options &) = default;
};

// Why a command line cannot run, said on one line of standard error.
struct UsageProblem
{
    std::string reason;
    bool pointsToHelp = true; // the reason is about the arguments, so --help can tell more
};

using ParsedCommandLine = std::variant<Options, UsageProblem>;

// Parses `args` (the arguments after the program name). `stdinIsTerminal` tells whether the question can
// be asked, `processors` gives the default of --jobs.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &args, bool stdinIsTerminal, unsigned processors);

} // namespace kelvaro::cli

#endif
