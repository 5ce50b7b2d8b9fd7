// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include "cli/messages.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kelvaro::cli {

namespace {

// More threads than this only queue up on the disk.
constexpr unsigned kMaxJobs = 256;

// Exact, case-sensitive match of the three words; anything else, an empty value included, gives
// nullopt and then the --number usage line.
std::optional<engine::Numbering> parseNumbering(std::string_view mode)
{
    if (mode == "none")
        return engine::Numbering::None;
    if (mode == "old")
        return engine::Numbering::FromOldName;
    if (mode == "seq")
        return engine::Numbering::Sequence;
    return std::nullopt;
}

std::optional<unsigned> parseJobs(std::string_view text)
{
    // At most six digits keeps the value within the range of unsigned for stoul, and digits only
    // rejects signs, spaces and an empty value: "-3", "4x" and "1234567" all fail.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned jobs = static_cast<unsigned>(std::stoul(std::string(text)));
    // Zero is refused; any other value is capped at kMaxJobs, so "1000" gives 256 and "0007" gives
    // 7.
    if (jobs == 0)
        return std::nullopt;
    return std::min(jobs, kMaxJobs);
}

// Splits "--name=value" into its two halves; `value` stays empty without "=".
bool splitLongOption(std::string_view arg, std::string_view &name, std::optional<std::string_view> &value)
{
    // A bare "--" is not a long option; parseOne has already taken it as the end of the options.
    if (arg.substr(0, 2) != "--" || arg.size() == 2)
        return false;
    const std::size_t eq = arg.find('=');
    // For "--jobs=4" the name is "--jobs" and the value "4"; "--select=" gives a value that is
    // present but empty.
    name = arg.substr(0, eq);
    if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
    return true;
}

bool takesValue(std::string_view name)
{
    // Only these four take a value; every other long name is handled as a flag, and applyValue
    // relies on this list.
    return name == "--number" || name == "--select" || name == "--jobs" || name == "--encoding";
}

// One pass over the arguments; the first problem ends it.
class Parser
{
public:
    explicit Parser(const std::vector<std::string> &args) : m_args(args) {}

    std::optional<std::string> parse();
    Options finish(unsigned processors);

private:
    std::optional<std::string> parseOne(const std::string &arg);
    std::optional<std::string> parseShort(const std::string &arg);
    std::optional<std::string> parseShortJobs(std::string value);
    std::optional<std::string> parseLong(std::string_view name, std::optional<std::string_view> inlineValue);
    std::optional<std::string> applyFlag(std::string_view name);
    std::optional<std::string> applyValue(std::string_view name, const std::string &value);

    // A reference, so the argument vector must outlive the Parser.
    const std::vector<std::string> &m_args;
    // A member rather than a local of parse(), so that parseShortJobs and parseLong can advance it
    // to consume the next argument as a value.
    std::size_t m_i = 0;
    bool m_optionsEnded = false;
    Options m_options;
    // Kept apart from m_options so that finish() can tell an unset job count from one that was
    // given; a later -j or --jobs overwrites an earlier one.
    std::optional<unsigned> m_jobs;
};

std::optional<std::string> Parser::parse()
{
    // When a value was consumed, m_i already points at it, and the loop's increment steps past it.
    for (m_i = 0; m_i < m_args.size(); ++m_i)
        if (std::optional<std::string> problem = parseOne(m_args[m_i]))
            return problem;
    return std::nullopt;
}

Options Parser::finish(unsigned processors)
{
    // No -j or --jobs gives the larger of processors and kDefaultJobs, so a processor count of 0
    // falls back to kDefaultJobs; m_options is moved out, so finish() is called once, after
    // parse().
    m_options.jobs = m_jobs.value_or(std::max(processors, kDefaultJobs));
    return std::move(m_options);
}

std::optional<std::string> Parser::parseOne(const std::string &arg)
{
    std::string_view name;
    std::optional<std::string_view> inlineValue;
    // After "--", every argument, even one starting with "-", is a folder.
    if (!m_optionsEnded) {
        if (arg == "--") {
            m_optionsEnded = true;
            return std::nullopt;
        }
        if (splitLongOption(arg, name, inlineValue))
            return parseLong(name, inlineValue);
        // A lone "-" is not an option and is taken as a folder.
        if (arg.size() > 1 && arg[0] == '-')
            return parseShort(arg);
    }
    m_options.folders.push_back(arg);
    return std::nullopt;
}

// Short options: -h, -r and -j N (also -jN), bundled as -rj4.
std::optional<std::string> Parser::parseShort(const std::string &arg)
{
    // Letters are applied left to right, so "-rj4" sets recursive and then takes "4"; "-hx" sets
    // help before it fails on 'x'.
    for (std::size_t k = 1; k < arg.size(); ++k) {
        if (arg[k] == 'h')
            m_options.help = true;
        else if (arg[k] == 'r')
            m_options.recursive = true;
        else if (arg[k] == 'j')
            return parseShortJobs(arg.substr(k + 1));
        else
            return "unknown option " + inQuotes("-" + std::string(1, arg[k]));
    }
    return std::nullopt;
}

std::optional<std::string> Parser::parseShortJobs(std::string value)
{
    if (value.empty()) {
        // With nothing after the 'j' the value is the next argument, which is consumed even if it
        // starts with "-".
        if (m_i + 1 >= m_args.size())
            return "option '-j' needs a value";
        value = m_args[++m_i];
    }
    m_jobs = parseJobs(value);
    if (!m_jobs)
        return "-j takes a number of folders at a time, 1 or more, not " + inQuotes(value);
    return std::nullopt;
}

std::optional<std::string> Parser::parseLong(std::string_view name, std::optional<std::string_view> inlineValue)
{
    // A flag given with "=" is refused, even with an empty value such as "--yes=".
    if (!takesValue(name)) {
        if (inlineValue)
            return "option " + inQuotes(name) + " takes no value";
        return applyFlag(name);
    }
    if (inlineValue)
        return applyValue(name, std::string(*inlineValue));
    // The next argument is taken as the value whatever it looks like, so "--number --yes" fails as
    // a bad --number value.
    if (m_i + 1 < m_args.size())
        return applyValue(name, m_args[++m_i]);
    return "option " + inQuotes(name) + " needs a value";
}

std::optional<std::string> Parser::applyFlag(std::string_view name)
{
    if (name == "--recursive")
        m_options.recursive = true;
    else if (name == "--rename")
        m_options.rename = true;
    else if (name == "--undo")
        m_options.undo = true;
    else if (name == "--id3v2")
        m_options.id3v2 = true;
    else if (name == "--yes")
        m_options.yes = true;
    else if (name == "--json")
        m_options.json = true;
    else if (name == "--help")
        m_options.help = true;
    else if (name == "--version")
        m_options.version = true;
    else
        return "unknown option " + inQuotes(name);
    return std::nullopt;
}

std::optional<std::string> Parser::applyValue(std::string_view name, const std::string &value)
{
    if (name == "--number") {
        const std::optional<engine::Numbering> mode = parseNumbering(value);
        if (!mode)
            return "--number takes none, old or seq, not " + inQuotes(value);
        m_options.numbering = *mode;
    } else if (name == "--encoding") {
        const std::optional<engine::TagEncoding> encoding = engine::parseTagEncoding(value);
        if (!encoding)
            return "--encoding takes gbk, big5 or auto, not " + inQuotes(value);
        m_options.encoding = *encoding;
    } else if (name == "--select") {
        // --select may be given many times; each value adds one name.
        m_options.select = true;
        m_options.selected.push_back(value);
    } else {
        m_jobs = parseJobs(value);
        if (!m_jobs)
            return "--jobs takes a number of folders at a time, 1 or more, not " + inQuotes(value);
    }
    return std::nullopt;
}

// Every check of one option against the others, and against where the run takes its answer from.
std::optional<UsageProblem> crossCheck(const Options &options, bool stdinIsTerminal)
{
    // Neither needs a folder, and each is asked for on its own, so no other option can be at odds with them.
    if (options.help || options.version)
        return std::nullopt;
    // The checks run in this order and the first to fail is the one reported, so "--yes" with no
    // folder reports only that no folder was given.
    if (options.folders.empty())
        return UsageProblem{"no folder given"};
    // An undo replays the journal as written, so any option that shapes a pass is refused with it.
    if (options.undo && (options.rename || options.select || options.id3v2 ||
                         options.numbering != engine::Numbering::None || options.encoding != engine::TagEncoding::Gbk))
        return UsageProblem{"--undo takes back the last pass as it was; it goes with --yes, --json, -r and -j only"};
    if (options.yes && !options.rename && !options.undo)
        return UsageProblem{"--yes goes with --rename or --undo"};
    if (options.select && (options.folders.size() > 1 || options.recursive))
        return UsageProblem{"--select takes the files of one FOLDER, without --recursive"};
    // Checked last, and without the help hint, because adding --yes is the remedy.
    if ((options.rename || options.undo) && !options.yes && !stdinIsTerminal)
        return UsageProblem{std::string("standard input is not a terminal; add --yes to ") +
                                (options.undo ? "undo" : "rename") + " without being asked",
                            false};
    return std::nullopt;
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string> &args, bool stdinIsTerminal, unsigned processors)
{
    Parser parser(args);
    // A parse problem ends the run before any cross-check, so only the first bad argument is told.
    if (std::optional<std::string> problem = parser.parse())
        return UsageProblem{std::move(*problem)};
    // crossCheck sees the finished Options, job count included.
    Options options = parser.finish(processors);
    if (std::optional<UsageProblem> problem = crossCheck(options, stdinIsTerminal))
        return std::move(*problem);
    return options;
}

} // namespace kelvaro::cli
