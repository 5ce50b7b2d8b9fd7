// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include "engine/batch.h"
#include "engine/filesystem.h"
#include "engine/gbk.h"
#include "engine/session.h"

#include <algorithm>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string_view>
#include <unordered_map>

namespace kelvaro::cli {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kProgram = "kelvaro-cli";
constexpr std::string_view kArrow = "  →  ";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// One very long old name should not push every new name off the screen.
constexpr std::size_t kMaxOldColumn = 40;

struct Options
{
    engine::Numbering numbering = engine::Numbering::None;
    bool select = false;
    std::vector<std::string> selected;
    bool rename = false;
    bool yes = false;
    bool json = false;
    bool help = false;
    std::string folder;
};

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

// Splits "--name=value" into its two halves; `value` stays empty without "=".
bool splitLongOption(std::string_view arg, std::string_view &name, std::optional<std::string_view> &value)
{
    if (arg.substr(0, 2) != "--" || arg.size() == 2)
        return false;
    const std::size_t eq = arg.find('=');
    name = arg.substr(0, eq);
    if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
    return true;
}

// Fills `options` from `args`; returns the reason on a usage error.
std::optional<std::string> parseArgs(const std::vector<std::string> &args, Options &options)
{
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        std::string_view name;
        std::optional<std::string_view> inlineValue;
        if (optionsEnded || !splitLongOption(arg, name, inlineValue)) {
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && arg == "-h") {
                options.help = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                return "unknown option '" + arg + "'";
            } else {
                positional.push_back(arg);
            }
            continue;
        }
        const bool takesValue = name == "--number" || name == "--select";
        if (!takesValue && inlineValue)
            return "option '" + std::string(name) + "' takes no value";
        std::string value;
        if (takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return "option '" + std::string(name) + "' needs a value";
        }
        if (name == "--number") {
            const std::optional<engine::Numbering> mode = parseNumbering(value);
            if (!mode)
                return "--number takes none, old or seq, not '" + value + "'";
            options.numbering = *mode;
        } else if (name == "--select") {
            options.select = true;
            options.selected.push_back(value);
        } else if (name == "--rename") {
            options.rename = true;
        } else if (name == "--yes") {
            options.yes = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--help") {
            options.help = true;
        } else {
            return "unknown option '" + std::string(name) + "'";
        }
    }
    if (options.help)
        return std::nullopt;
    if (positional.empty())
        return "no folder given";
    if (positional.size() > 1)
        return "one folder only, got '" + positional[1] + "' as well";
    if (options.yes && !options.rename)
        return "--yes goes with --rename";
    options.folder = positional.front();
    return std::nullopt;
}

char32_t decodeAt(std::string_view text, std::size_t i, std::size_t len)
{
    auto cp = static_cast<char32_t>(static_cast<unsigned char>(text[i]) & (len == 1 ? 0x7F : 0x7F >> len));
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
}

// Terminal columns of a character: CJK and full-width forms take two.
std::size_t columns(char32_t cp)
{
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

struct Shown
{
    std::string text;
    std::size_t width = 0;
};

// A name as one line of a terminal can show it: bytes that are not UTF-8 and control characters (a
// file name may hold a line break) become U+FFFD.
Shown shown(std::string_view raw)
{
    const std::string valid = engine::toValidUtf8(raw);
    Shown result;
    for (std::size_t i = 0; i < valid.size();) {
        const std::size_t len = engine::utf8CharLength(valid, i);
        const char32_t cp = decodeAt(valid, i, len);
        if (cp < 0x20 || cp == 0x7F) {
            result.text += kReplacement;
            result.width += 1;
        } else {
            result.text.append(valid, i, len);
            result.width += columns(cp);
        }
        i += len;
    }
    return result;
}

std::string jsonLine(const ordered_json &value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void printTable(const engine::FileTable &table, bool json, std::ostream &out)
{
    if (json) {
        for (std::size_t i = 0; i < table.List1.size(); ++i)
            out << jsonLine(ordered_json{{"name", table.List1[i]}, {"preview", table.List2[i]}});
        return;
    }
    std::vector<Shown> oldNames;
    oldNames.reserve(table.List1.size());
    std::size_t column = 0;
    for (const std::string &name : table.List1) {
        oldNames.push_back(shown(name));
        column = std::max(column, std::min(oldNames.back().width, kMaxOldColumn));
    }
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        const Shown &old = oldNames[i];
        out << old.text << std::string(column - std::min(column, old.width), ' ') << kArrow
            << shown(table.List2[i]).text << '\n';
    }
}

// Marks the rows named in `names`; returns the first name that no row has.
std::optional<std::string> selectRows(engine::FileTable &table, const std::vector<std::string> &names)
{
    // A script may name every file of a large folder.
    std::unordered_map<std::string_view, std::size_t> rowOf;
    for (std::size_t row = 0; row < table.List1.size(); ++row)
        rowOf.emplace(table.List1[row], row);
    for (const std::string &name : names) {
        const auto found = rowOf.find(name);
        if (found == rowOf.end())
            return name;
        table.selected[found->second] = 1;
    }
    return std::nullopt;
}

bool isYes(std::string answer)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!answer.empty() && blank(answer.back()))
        answer.pop_back();
    answer.erase(0, std::min(answer.size(), answer.find_first_not_of(" \t")));
    for (char &c : answer)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return answer == "y" || answer == "yes";
}

// The rename pass's two message boxes, on a terminal: the question is asked on `prompt` and answered
// on `in` (no by default), unless --yes answered it beforehand; the summary is kept for printing.
class TerminalDialogs final : public engine::Dialogs
{
public:
    TerminalDialogs(std::istream &in, std::ostream &prompt, bool ask) : m_in(in), m_prompt(prompt), m_ask(ask) {}

    bool confirm(const std::string &text, const std::string &) override
    {
        if (!m_ask)
            return true;
        m_prompt << text << " [y/N] " << std::flush;
        std::string answer;
        if (!std::getline(m_in, answer)) {
            m_prompt << '\n';
            return false;
        }
        return isYes(answer);
    }

    void inform(const std::string &text, const std::string &) override { m_summary = text; }

    const std::string &summary() const { return m_summary; }

private:
    std::istream &m_in;
    std::ostream &m_prompt;
    bool m_ask;
    std::string m_summary;
};

std::ostream &message(std::ostream &err)
{
    return err << kProgram << ": ";
}

void warnIfIncomplete(engine::ScanStatus status, const std::string &folder, std::ostream &err)
{
    if (status == engine::ScanStatus::Incomplete)
        message(err) << "the listing of '" << shown(folder).text
                     << "' failed part-way; only the files listed before are shown\n";
}

int renameAndReport(const Options &options, engine::Session &session, engine::FileSystem &fs, std::istream &in,
                    std::ostream &out, std::ostream &err, bool interactive)
{
    const bool ask = !options.yes;
    // Asking on a terminal: show what would happen first, as the window does beside its buttons.
    if (ask && interactive && !options.json)
        printTable(session.table, false, out);
    out.flush();
    TerminalDialogs dialogs(in, err, ask);
    const engine::RenameOutcome outcome = engine::renamePass(session, fs, dialogs);
    if (!outcome.confirmed) {
        message(err) << "nothing renamed\n";
        return NotAllRenamed;
    }
    if (options.json)
        out << jsonLine(ordered_json{{"processed", outcome.processed}, {"renamed", outcome.renamed}});
    else
        out << dialogs.summary() << '\n';
    printTable(session.table, options.json, out);
    return outcome.renamed == outcome.processed ? Success : NotAllRenamed;
}

} // namespace

std::string usage()
{
    return R"(Usage: kelvaro-cli [--number none|old|seq] [--select NAME]... [--rename [--yes]] [--json] FOLDER

Renames the MP3 files of FOLDER to the song titles of their ID3v1 tags (GBK text).
Without --rename it only shows each file's name beside the name it would get.

  --number MODE   what to put in front of each title:
                    none  nothing (default)
                    old   the two characters before ".mp3" in the old name
                    seq   a running number: 01, 02, ...
  --select NAME   take only the file NAME of FOLDER; repeat for more files.
                  Without it every MP3 file of FOLDER is taken.
  --rename        rename the files; asks for confirmation first
  --yes           confirm without asking; needed when standard input is not a terminal
  --json          one JSON object per line: {"name": ..., "preview": ...} for each file;
                  after renaming, {"processed": N, "renamed": M} comes first
  -h, --help      show this help

Exit status: 0 done; 1 some file was not renamed, or renaming was declined;
2 bad arguments or a folder that cannot be read (nothing renamed).
)";
}

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out, std::ostream &err, bool interactive)
{
    Options options;
    if (const std::optional<std::string> problem = parseArgs(args, options)) {
        message(err) << *problem << " (see " << kProgram << " --help)\n";
        return UsageError;
    }
    if (options.help) {
        out << usage();
        return Success;
    }
    if (options.rename && !options.yes && !interactive) {
        message(err) << "standard input is not a terminal; add --yes to rename without being asked\n";
        return UsageError;
    }

    engine::PosixFileSystem fs;
    engine::Session session;
    session.workPath = options.folder;
    session.numbering = options.numbering;
    // With --select the scan's own preview finds nothing selected and reads no tag.
    session.scope = options.select ? engine::Scope::Selected : engine::Scope::All;
    const engine::ScanStatus status = engine::scan(session, fs);
    if (status == engine::ScanStatus::FolderUnreadable) {
        message(err) << "cannot read the folder '" << shown(options.folder).text << "'\n";
        return UsageError;
    }
    warnIfIncomplete(status, options.folder, err);
    if (options.select) {
        if (const std::optional<std::string> missing = selectRows(session.table, options.selected)) {
            message(err) << "no MP3 file named '" << shown(*missing).text << "' in '" << shown(options.folder).text
                         << "'\n";
            return UsageError;
        }
        engine::preview(session, fs);
    }
    if (session.table.rowCount() == 0 && !options.json)
        message(err) << "no MP3 files in '" << shown(options.folder).text << "'\n";

    if (!options.rename) {
        printTable(session.table, options.json, out);
        return Success;
    }
    return renameAndReport(options, session, fs, in, out, err, interactive);
}

} // namespace kelvaro::cli
