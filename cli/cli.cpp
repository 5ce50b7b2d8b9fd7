// SPDX-License-Identifier: MIT
#include "cli/cli.h"

#include "cli/inorder.h"
#include "cli/progress.h"
#include "cli/text.h"
#include "engine/batch.h"
#include "engine/gbk.h"
#include "engine/session.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kelvaro::cli {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kProgram = "kelvaro-cli";
constexpr std::string_view kArrow = "  →  ";
// One very long old name should not push every new name off the screen.
constexpr std::size_t kMaxOldColumn = 40;
// More threads than this only queue up on the disk.
constexpr unsigned kMaxJobs = 256;

struct Options
{
    engine::Numbering numbering = engine::Numbering::None;
    bool select = false;
    std::vector<std::string> selected;
    bool recursive = false;
    std::optional<unsigned> jobs;
    bool rename = false;
    bool yes = false;
    bool json = false;
    bool help = false;
    std::vector<std::string> folders;
};

// An argument or a name as a terminal can show it: no control character of it reaches the terminal.
std::string inQuotes(std::string_view raw)
{
    return "'" + shown(raw).text + "'";
}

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
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const unsigned jobs = static_cast<unsigned>(std::stoul(std::string(text)));
    if (jobs == 0)
        return std::nullopt;
    return std::min(jobs, kMaxJobs);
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

// Short options: -h, -r and -j N (also -jN), bundled as -rj4.
std::optional<std::string> parseShort(const std::vector<std::string> &args, std::size_t &i, Options &options)
{
    const std::string &arg = args[i];
    for (std::size_t k = 1; k < arg.size(); ++k) {
        if (arg[k] == 'h') {
            options.help = true;
        } else if (arg[k] == 'r') {
            options.recursive = true;
        } else if (arg[k] == 'j') {
            std::string value = arg.substr(k + 1);
            if (value.empty()) {
                if (i + 1 >= args.size())
                    return "option '-j' needs a value";
                value = args[++i];
            }
            options.jobs = parseJobs(value);
            if (!options.jobs)
                return "-j takes a number of folders at a time, 1 or more, not " + inQuotes(value);
            return std::nullopt;
        } else {
            return "unknown option " + inQuotes("-" + std::string(1, arg[k]));
        }
    }
    return std::nullopt;
}

std::optional<std::string> parseLong(std::string_view name, const std::string &value, Options &options)
{
    if (name == "--number") {
        const std::optional<engine::Numbering> mode = parseNumbering(value);
        if (!mode)
            return "--number takes none, old or seq, not " + inQuotes(value);
        options.numbering = *mode;
    } else if (name == "--select") {
        options.select = true;
        options.selected.push_back(value);
    } else if (name == "--jobs") {
        options.jobs = parseJobs(value);
        if (!options.jobs)
            return "--jobs takes a number of folders at a time, 1 or more, not " + inQuotes(value);
    } else if (name == "--recursive") {
        options.recursive = true;
    } else if (name == "--rename") {
        options.rename = true;
    } else if (name == "--yes") {
        options.yes = true;
    } else if (name == "--json") {
        options.json = true;
    } else if (name == "--help") {
        options.help = true;
    } else {
        return "unknown option " + inQuotes(name);
    }
    return std::nullopt;
}

// Fills `options` from `args`; returns the reason on a usage error.
std::optional<std::string> parseArgs(const std::vector<std::string> &args, Options &options)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        std::string_view name;
        std::optional<std::string_view> inlineValue;
        if (optionsEnded || !splitLongOption(arg, name, inlineValue)) {
            if (!optionsEnded && arg == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
                if (std::optional<std::string> problem = parseShort(args, i, options))
                    return problem;
            } else {
                options.folders.push_back(arg);
            }
            continue;
        }
        const bool takesValue = name == "--number" || name == "--select" || name == "--jobs";
        if (!takesValue && inlineValue)
            return "option " + inQuotes(name) + " takes no value";
        std::string value;
        if (takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return "option " + inQuotes(name) + " needs a value";
        }
        if (std::optional<std::string> problem = parseLong(name, value, options))
            return problem;
    }
    if (options.help)
        return std::nullopt;
    if (options.folders.empty())
        return "no folder given";
    if (options.yes && !options.rename)
        return "--yes goes with --rename";
    if (options.select && (options.folders.size() > 1 || options.recursive))
        return "--select takes the files of one FOLDER, without --recursive";
    return std::nullopt;
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string message(std::string_view text)
{
    return std::string(kProgram) + ": " + std::string(text) + "\n";
}

std::string errorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

struct Folder
{
    std::string path;                  // the FOLDER as given, joined with the names below it
    bool given = false;                // a FOLDER of the command line
    bool subfoldersIncomplete = false; // the walk could not list every folder inside it
};

// Who a folder is, whatever path reaches it; a folder that cannot be looked up is known by its path.
std::string folderKey(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return "path " + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Runs body(0) ... body(count - 1) on up to `jobs` threads.
void forEachParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)> &body)
{
    std::atomic<std::size_t> next = 0;
    const auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;)
            body(i);
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min<std::size_t>(jobs, count); ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread &thread : threads)
        thread.join();
}

struct Subfolder
{
    std::string name;
    std::string key;
};

struct Listing
{
    std::vector<Subfolder> below; // natural order
    bool complete = true;
};

// The folders of the run, each FOLDER followed by the folders below it, every level in natural order.
// A folder reached twice (given twice, given inside another given FOLDER, or mounted twice) is taken
// once, where it comes first, so the walk cannot loop. The tree is listed a level at a time, each level
// on `jobs` threads: on a network share every listing is a round trip.
std::vector<Folder> plan(const Options &options, Environment &env, unsigned jobs)
{
    std::vector<std::string> given = options.folders;
    std::stable_sort(given.begin(), given.end(),
                     [](const std::string &a, const std::string &b) { return engine::naturalLess(a, b); });
    std::vector<Subfolder> roots;
    for (const std::string &path : given)
        roots.push_back({path, folderKey(path)});

    std::map<std::string, Listing> listings;                // by folder key
    std::vector<std::pair<std::string, std::string>> level; // path and key of each folder to list
    for (const Subfolder &root : roots)
        if (listings.emplace(root.key, Listing{}).second)
            level.emplace_back(root.name, root.key);
    while (options.recursive && !level.empty()) {
        std::vector<Listing> listed(level.size());
        forEachParallel(level.size(), jobs, [&](std::size_t k) {
            const engine::SubfolderListing names = env.subfolders(level[k].first);
            listed[k].complete = names.complete;
            for (const std::string &name : names.names)
                listed[k].below.push_back({name, folderKey(joinPath(level[k].first, name))});
        });
        std::vector<std::pair<std::string, std::string>> next;
        for (std::size_t k = 0; k < level.size(); ++k) {
            for (const Subfolder &child : listed[k].below)
                if (listings.emplace(child.key, Listing{}).second)
                    next.emplace_back(joinPath(level[k].first, child.name), child.key);
            listings[level[k].second] = std::move(listed[k]);
        }
        level = std::move(next);
    }

    std::vector<Folder> folders;
    std::set<std::string> taken;
    std::vector<std::pair<Folder, std::string>> stack;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.push_back({{root->name, true, false}, root->key});
    while (!stack.empty()) {
        auto [folder, key] = std::move(stack.back());
        stack.pop_back();
        if (!taken.insert(key).second)
            continue;
        const Listing &listing = listings[key];
        folder.subfoldersIncomplete = !listing.complete;
        for (auto child = listing.below.rbegin(); child != listing.below.rend(); ++child)
            stack.push_back({{joinPath(folder.path, child->name), false, false}, child->key});
        folders.push_back(std::move(folder));
    }
    return folders;
}

// The file system of one folder, counting the files it opens for the progress line.
class CountingFileSystem final : public engine::FileSystem
{
public:
    CountingFileSystem(std::unique_ptr<engine::FileSystem> real, std::atomic<std::size_t> &opened)
        : m_real(std::move(real)), m_opened(opened)
    {
    }

    engine::ListStatus listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out) override
    {
        return m_real->listFolder(folder, out);
    }
    std::optional<std::int64_t> fileSize(const std::string &path) override { return m_real->fileSize(path); }
    std::optional<engine::FileState> fileState(const std::string &path) override { return m_real->fileState(path); }
    bool open(const std::string &path) override
    {
        const bool opened = m_real->open(path);
        if (opened)
            m_opened.fetch_add(1, std::memory_order_relaxed);
        return opened;
    }
    int openError() const override { return m_real->openError(); }
    std::optional<std::int64_t> openSize() override { return m_real->openSize(); }
    std::optional<engine::FileState> openState() override { return m_real->openState(); }
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        return m_real->readAt(offset, buffer, n);
    }
    bool close() override { return m_real->close(); }
    engine::MoveResult move(const std::string &from, const std::string &to) override { return m_real->move(from, to); }
    std::int64_t nowNs() override { return m_real->nowNs(); }

private:
    std::unique_ptr<engine::FileSystem> m_real;
    std::atomic<std::size_t> &m_opened;
};

// The confirmation was asked once for the whole run, before any pass.
class ConfirmedDialogs final : public engine::Dialogs
{
public:
    bool confirm(const std::string &, const std::string &) override { return true; }
    void inform(const std::string &text, const std::string &) override { summary = text; }

    std::string summary;
};

// What one folder gives: written in folder order once every folder before it has been written.
struct Report
{
    std::size_t index = 0;
    std::unique_ptr<engine::Session> session; // kept between the preview and the pass after the question
    std::string out;
    std::string err;
    bool read = false;             // the folder's listing could be opened
    bool incomplete = false;       // something in or below it went unread
    bool notAllRenamed = false;    // a file in scope kept its name
    bool selectionMissing = false; // a --select name that no file has
};

class Runner
{
public:
    Runner(const Options &options, Environment &env, std::vector<Folder> folders)
        : m_options(options), m_env(env), m_folders(std::move(folders)),
          m_multi(m_folders.size() > 1 || options.recursive),
          m_progress(env.err, env.stderrIsTerminal, env.progressAfter)
    {
    }

    int run();

private:
    enum class Stage {
        Preview,  // list, preview and show
        Question, // list, and show the preview unless in JSON; the session waits for the answer
        Rename,   // the pass, on the session of the question or on a fresh listing
    };

    std::unique_ptr<engine::FileSystem> fileSystem(const std::string &folder)
    {
        return std::make_unique<CountingFileSystem>(m_env.fileSystem(folder), m_progress.filesRead);
    }

    Report work(std::size_t index, Stage stage, std::unique_ptr<engine::Session> session);
    bool list(const Folder &folder, engine::Session &session, engine::FileSystem &fs, Report &report);
    void printPreview(const Folder &folder, const engine::Session &session, Report &report) const;
    void printRename(const Folder &folder, const engine::Session &session, const engine::RenameOutcome &outcome,
                     const std::string &summary, Report &report) const;
    void printTable(const Folder &folder, const engine::FileTable &table, std::string &out) const;
    std::string reason(const Folder &folder, const engine::RowOutcome &row) const;
    void runStage(Stage stage);
    bool emit(Report &report);
    bool ask();

    const Options &m_options;
    Environment &m_env;
    std::vector<Folder> m_folders;
    bool m_multi;
    Progress m_progress;
    std::vector<std::unique_ptr<engine::Session>> m_sessions; // from the question to the pass
    bool m_anyGivenRead = false;
    bool m_trouble = false;
    bool m_selectionMissing = false;
    bool m_outputFailed = false;
    bool m_printedBlock = false;
};

bool Runner::list(const Folder &folder, engine::Session &session, engine::FileSystem &fs, Report &report)
{
    session.workPath = folder.path;
    session.numbering = m_options.numbering;
    session.scope = m_options.select ? engine::Scope::Selected : engine::Scope::All;
    const engine::ScanStatus status = engine::listFiles(session, fs);
    if (status == engine::ScanStatus::FolderUnreadable) {
        report.err += message("cannot read the folder " + inQuotes(folder.path));
        return false;
    }
    report.read = true;
    if (status == engine::ScanStatus::Incomplete) {
        report.incomplete = true;
        report.err += message("the listing of " + inQuotes(folder.path) +
                              " failed part-way; only the files listed before are shown");
    }
    if (folder.subfoldersIncomplete) {
        report.incomplete = true;
        report.err += message("could not list every folder inside " + inQuotes(folder.path));
    }
    if (m_options.select) {
        // A script may name every file of a large folder.
        engine::FileTable &table = session.table;
        std::unordered_map<std::string_view, std::size_t> rowOf;
        for (std::size_t row = 0; row < table.List1.size(); ++row)
            rowOf.emplace(table.List1[row], row);
        for (const std::string &name : m_options.selected) {
            const auto found = rowOf.find(name);
            if (found == rowOf.end()) {
                report.err += message("no MP3 file named " + inQuotes(name) + " in " + inQuotes(folder.path));
                report.selectionMissing = true;
                return false;
            }
            table.selected[found->second] = 1;
        }
    }
    if (folder.given && !m_options.recursive && session.table.rowCount() == 0 && !m_options.json)
        report.err += message("no MP3 files in " + inQuotes(folder.path));
    return true;
}

Report Runner::work(std::size_t index, Stage stage, std::unique_ptr<engine::Session> session)
{
    const Folder &folder = m_folders[index];
    Report report;
    report.index = index;
    const std::unique_ptr<engine::FileSystem> fs = fileSystem(folder.path);
    if (!session) {
        session = std::make_unique<engine::Session>();
        // A preview that no pass follows reads every file once: keeping the titles would only cost.
        session->rememberTitles = stage != Stage::Preview;
        if (!list(folder, *session, *fs, report)) {
            m_progress.folderDone();
            return report;
        }
    } else {
        report.read = true;
    }
    if (stage == Stage::Rename) {
        ConfirmedDialogs dialogs;
        const engine::RenameOutcome outcome = engine::renamePass(*session, *fs, dialogs);
        printRename(folder, *session, outcome, dialogs.summary, report);
    } else if (stage == Stage::Preview || !m_options.json) {
        engine::preview(*session, *fs);
        printPreview(folder, *session, report);
    }
    if (stage == Stage::Question)
        report.session = std::move(session);
    m_progress.folderDone();
    return report;
}

void addText(ordered_json &object, const std::string &key, std::string_view bytes)
{
    object[key] = displayPath(bytes);
    // The shown text can be the same for two names; the bytes tell them apart and can be handed back.
    if (!engine::isValidUtf8(bytes))
        object[key + "_hex"] = hex(bytes);
}

std::string jsonLine(const ordered_json &value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void Runner::printTable(const Folder &folder, const engine::FileTable &table, std::string &out) const
{
    if (m_options.json) {
        for (std::size_t i = 0; i < table.List1.size(); ++i) {
            ordered_json row;
            if (m_multi)
                addText(row, "folder", folder.path);
            addText(row, "name", table.List1[i]);
            addText(row, "preview", table.List2[i]);
            out += jsonLine(row);
        }
        return;
    }
    std::vector<std::size_t> widths;
    widths.reserve(table.List1.size());
    std::size_t column = 0;
    for (const std::string &name : table.List1) {
        widths.push_back(shownWidth(name));
        column = std::max(column, std::min(widths.back(), kMaxOldColumn));
    }
    for (std::size_t i = 0; i < widths.size(); ++i) {
        appendShown(out, table.List1[i]);
        out.append(column - std::min(column, widths[i]), ' ');
        out += kArrow;
        appendShown(out, table.List2[i]);
        out += '\n';
    }
}

std::string heading(const Folder &folder)
{
    return shown(folder.path).text + ":\n";
}

void Runner::printPreview(const Folder &folder, const engine::Session &session, Report &report) const
{
    // Most folders of a music library hold albums, not songs: a run over many shows only those with songs.
    if (m_multi && session.table.rowCount() == 0)
        return;
    if (m_multi && !m_options.json)
        report.out += heading(folder);
    printTable(folder, session.table, report.out);
}

std::string Runner::reason(const Folder &folder, const engine::RowOutcome &row) const
{
    const std::string file = inQuotes(m_multi ? joinPath(folder.path, row.oldName) : row.oldName);
    const std::string target = inQuotes(row.newName);
    switch (row.status) {
    case engine::RowStatus::Renamed:
        break;
    case engine::RowStatus::NameTaken:
        return message(file + " not renamed: the name " + target + " is taken");
    case engine::RowStatus::LeavesFolder:
        return message(file + " not renamed: the name " + target + " would leave the folder");
    case engine::RowStatus::NoTitle:
        return message(file + " not renamed: no title, or the file could not be read");
    case engine::RowStatus::Gone:
        return message(file + " not renamed: the file is gone");
    case engine::RowStatus::Refused:
        return message(file + " not renamed to " + target + ": " + errorText(row.error));
    case engine::RowStatus::LeftUnderTwoNames:
        return message(file + " is left under two names, also as " + target +
                       ": the move could neither be finished nor undone (" + errorText(row.error) + ")");
    }
    return {};
}

void Runner::printRename(const Folder &folder, const engine::Session &session, const engine::RenameOutcome &outcome,
                         const std::string &summary, Report &report) const
{
    for (const engine::RowOutcome &row : outcome.rows)
        report.err += reason(folder, row);
    report.notAllRenamed = outcome.renamed != outcome.processed;
    if (m_multi && outcome.processed == 0 && session.table.rowCount() == 0)
        return;
    if (m_options.json) {
        ordered_json counts;
        if (m_multi)
            addText(counts, "folder", folder.path);
        counts["processed"] = outcome.processed;
        counts["renamed"] = outcome.renamed;
        report.out += jsonLine(counts);
    } else {
        if (m_multi)
            report.out += heading(folder);
        report.out += summary + "\n";
    }
    printTable(folder, session.table, report.out);
}

bool Runner::emit(Report &report)
{
    const Folder &folder = m_folders[report.index];
    if (report.read && folder.given)
        m_anyGivenRead = true;
    if (!report.read || report.incomplete || report.notAllRenamed)
        m_trouble = true;
    m_selectionMissing = m_selectionMissing || report.selectionMissing;
    if (report.session)
        m_sessions[report.index] = std::move(report.session);
    if (report.err.empty() && (report.out.empty() || m_outputFailed))
        return !m_outputFailed;
    const Progress::Pause pause(m_progress);
    m_env.err << report.err << std::flush;
    if (m_outputFailed || report.out.empty())
        return !m_outputFailed;
    if (m_multi && !m_options.json && m_printedBlock)
        m_env.out << '\n';
    m_printedBlock = true;
    m_env.out << report.out;
    m_env.out.flush();
    m_outputFailed = !m_env.out;
    return !m_outputFailed;
}

void Runner::runStage(Stage stage)
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        if (stage != Stage::Rename || m_options.yes || m_sessions[i])
            indexes.push_back(i);
    const unsigned jobs = m_options.jobs.value_or(std::max(m_env.processors, 1u));
    m_progress.start(indexes.size());
    runInOrder<Report>(
        indexes.size(), jobs,
        [&](std::size_t k) {
            const std::size_t i = indexes[k];
            return work(i, stage, stage == Stage::Rename ? std::move(m_sessions[i]) : nullptr);
        },
        [&](Report &report) { return emit(report); });
    m_progress.stop();
}

bool Runner::ask()
{
    m_env.err << engine::kConfirmText << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(m_env.in, answer)) {
        m_env.err << '\n';
        return false;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!answer.empty() && blank(answer.back()))
        answer.pop_back();
    answer.erase(0, std::min(answer.size(), answer.find_first_not_of(" \t")));
    for (char &c : answer)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return answer == "y" || answer == "yes";
}

int Runner::run()
{
    m_sessions.resize(m_folders.size());
    bool declined = false;
    if (!m_options.rename) {
        runStage(Stage::Preview);
    } else if (m_options.yes) {
        // Nobody sees a preview here, so the pass runs on a bare listing.
        runStage(Stage::Rename);
    } else {
        // Asking on a terminal: show what would happen first, as the window does beside its buttons,
        // unless the output is for a program.
        runStage(Stage::Question);
        if (!m_outputFailed && !m_selectionMissing && m_anyGivenRead) {
            declined = !ask();
            if (declined)
                m_env.err << message("nothing renamed");
            else
                runStage(Stage::Rename);
        }
    }
    if (m_outputFailed) {
        m_env.err << message("cannot write to standard output") << std::flush;
        return UsageError;
    }
    if (m_selectionMissing || !m_anyGivenRead)
        return UsageError;
    return declined || m_trouble ? NotAllRenamed : Success;
}

} // namespace

Environment::Environment(std::istream &input, std::ostream &output, std::ostream &errors)
    : in(input), out(output), err(errors),
      fileSystem([](const std::string &) { return std::make_unique<engine::PosixFileSystem>(); }),
      subfolders([](const std::string &folder) { return engine::listSubfolders(folder, engine::FolderLinks::Skip); })
{
}

std::string usage()
{
    return R"(Usage: kelvaro-cli [--number none|old|seq] [--select NAME]... [-r|--recursive] [-j N|--jobs N]
                   [--rename [--yes]] [--json] FOLDER...

Renames the MP3 files of each FOLDER to the song titles of their ID3v1 tags (GBK text).
Without --rename it only shows each file's name beside the name it would get.
Each folder is a work folder of its own, with its own table, numbering and counts; folders are
taken in natural order of their paths. With several folders or --recursive, each table has the
folder as its heading, and folders without MP3 files are left out.

  --number MODE   what to put in front of each title:
                    none  nothing (default)
                    old   the two characters before ".mp3" in the old name
                    seq   a running number: 01, 02, ... (counted per folder)
  --select NAME   take only the file NAME of FOLDER; repeat for more files. Needs exactly one
                  FOLDER and no --recursive. Without it every MP3 file is taken.
  -r, --recursive each FOLDER and every folder below it; links to folders are not followed
                  and hidden folders (.name) are skipped
  -j, --jobs N    work on N folders at a time (default: the number of processors);
                  the output is the same for any N
  --rename        rename the files; on a terminal, shows the names first and asks once
                  for the whole run
  --yes           confirm without asking; needed when standard input is not a terminal
  --json          one JSON object per line: {"name": ..., "preview": ...} for each file;
                  after renaming, {"processed": N, "renamed": M} comes before the rows.
                  With several folders or --recursive every object starts with "folder".
                  Text is UTF-8; a name that is not UTF-8 is shown decoded as GBK, and its exact
                  bytes follow in "name_hex" (lower-case hex), likewise "preview_hex" and
                  "folder_hex": pass those bytes to --select to name the file.
  -h, --help      show this help

Each file in scope that was not renamed is named on standard error with the reason. On a
terminal, a progress line appears on standard error when a run takes longer than a second.

Exit status:
  0  done
  1  some file in scope was not renamed, renaming was declined, or some folder could not be
     read in full (named on standard error)
  2  bad arguments, no FOLDER could be read, or standard output could not be written
)";
}

int run(const std::vector<std::string> &args, Environment &env)
{
    Options options;
    if (const std::optional<std::string> problem = parseArgs(args, options)) {
        env.err << message(*problem + " (see " + std::string(kProgram) + " --help)");
        return UsageError;
    }
    if (options.help) {
        env.out << usage() << std::flush;
        if (!env.out) {
            env.err << message("cannot write to standard output");
            return UsageError;
        }
        return Success;
    }
    if (options.rename && !options.yes && !env.stdinIsTerminal) {
        env.err << message("standard input is not a terminal; add --yes to rename without being asked");
        return UsageError;
    }
    const unsigned jobs = options.jobs.value_or(std::max(env.processors, 1u));
    Runner runner(options, env, plan(options, env, jobs));
    return runner.run();
}

} // namespace kelvaro::cli
