// SPDX-License-Identifier: MIT
#include "engine/batch.h"

#include "engine/filesystem.h"
#include "engine/songname.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kExtension = ".mp3";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view nextRun(std::string_view s, std::size_t &pos)
{
    const std::size_t start = pos;
    const bool digits = isDigit(s[pos]);
    while (pos < s.size() && isDigit(s[pos]) == digits)
        ++pos;
    return s.substr(start, pos - start);
}

// <0, 0, >0 for two digit runs compared by value, the shorter run first on equal values.
int compareNumbers(std::string_view a, std::string_view b)
{
    const std::string_view va = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view vb = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (va.size() != vb.size())
        return va.size() < vb.size() ? -1 : 1;
    if (const int c = va.compare(vb))
        return c;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

// Byte order of UTF-8 is code-point order, so only ASCII letters need folding.
int compareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool inScope(const Session &session, std::size_t row)
{
    return session.scope != Scope::Selected || session.table.isSelected(row);
}

enum class TitleLookup {
    Found,
    Gone,
    Unreadable,
};

// What is known of a row before its file is read: the title kept for it and the file's present state.
struct Checked
{
    const TitleCache::Entry *kept = nullptr;
    std::optional<FileState> state;
};

Checked check(Session &session, FileSystem &fs, const std::string &path)
{
    Checked checked;
    if (const TitleCache::Node *node = session.titles.lookup(path)) {
        checked.kept = &node->second;
        checked.state = fs.fileState(path);
    }
    return checked;
}

// Below this many files a preview checks them on its own thread: starting threads costs more.
constexpr std::size_t kParallelChecks = 2048;

// Checks the rows in scope whose titles are kept, several files at a time: on a network share every
// lookup is a round trip, and the lookups do not depend on each other. Only fileState runs on the
// other threads; everything else stays on the caller's.
std::vector<Checked> checkRows(Session &session, FileSystem &fs)
{
    const FileTable &table = session.table;
    std::vector<Checked> checks(table.rowCount());
    if (session.titles.size() == 0)
        return checks;
    std::vector<std::pair<std::size_t, const std::string *>> pending;
    std::string path = add_full_path(session.workPath);
    const std::size_t folderLength = path.size();
    for (std::size_t row = 0; row < checks.size(); ++row) {
        if (!inScope(session, row))
            continue;
        path.resize(folderLength);
        path += table.List1[row];
        if (const TitleCache::Node *node = session.titles.lookup(path)) {
            checks[row].kept = &node->second;
            pending.emplace_back(row, &node->first);
        }
    }
    const auto work = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < pending.size(); i += step)
            checks[pending[i].first].state = fs.fileState(*pending[i].second);
    };
    const std::size_t threads =
        pending.size() < kParallelChecks ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work, t, threads);
    work(0, threads);
    for (std::thread &helper : helpers)
        helper.join();
    return checks;
}

// The title of the file at `path` into `title`: the one read before while the file stands as it did
// then, else read now. Either way the file has been looked up, so a file that is gone is told apart.
TitleLookup lookUpTitle(Session &session, FileSystem &fs, const std::string &path, const Checked &checked,
                        std::string &title)
{
    if (checked.kept && checked.state && *checked.state == checked.kept->state) {
        title.assign(checked.kept->title);
        return TitleLookup::Found;
    }
    const std::int64_t readStart = fs.nowNs();
    ReadSlot slot(fs);
    if (!slot.open(path)) {
        const int error = fs.openError();
        return error == ENOENT || error == ENOTDIR ? TitleLookup::Gone : TitleLookup::Unreadable;
    }
    const std::optional<FileState> state = fs.openState();
    std::optional<std::string> read = readSongTitle(fs);
    if (!read || !slot.close())
        return TitleLookup::Unreadable;
    title = std::move(*read);
    if (state)
        session.titles.remember(path, *state, title, readStart);
    return TitleLookup::Found;
}

// The name a title gives a row into `name`: the numbered, trimmed song name and ".mp3", or nothing
// when there is no song name. Built in place: the preview runs it for every row after every click.
void makeNewName(const Session &session, const std::string &title, const std::string &source, std::string &name)
{
    name = songNumber(source, session.numbering, session.serials);
    name += title;
    if (name.empty())
        return;
    // cut_right_space in place: a song name of blanks only still gives ".mp3".
    std::size_t end = name.size();
    while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32)
        --end;
    name.resize(end);
    name += kExtension;
}

// A "/" taken from a tag would move the file out of the work folder or into another one. Leading
// slashes are harmless: joined to the folder they collapse into its own separator, which is what a
// one-character old name gives in the numbering mode that copies the path's last characters.
bool staysInFolder(const std::string &name)
{
    return name.find('/', name.find_first_not_of('/')) == std::string::npos;
}

RowOutcome renameRow(Session &session, FileSystem &fs, const std::string &folder, const std::string &oldName)
{
    RowOutcome row;
    row.oldName = oldName;
    const std::string source = folder + oldName;
    std::string title;
    const TitleLookup lookup = lookUpTitle(session, fs, source, check(session, fs, source), title);
    if (lookup != TitleLookup::Found) {
        row.status = lookup == TitleLookup::Gone ? RowStatus::Gone : RowStatus::NoTitle;
        return row;
    }
    makeNewName(session, title, source, row.newName);
    if (row.newName.empty()) {
        row.status = RowStatus::NoTitle;
        return row;
    }
    if (!staysInFolder(row.newName)) {
        row.status = RowStatus::LeavesFolder;
        return row;
    }
    // The move refuses a taken name itself, so no separate existence test is needed.
    const std::string target = folder + row.newName;
    const MoveResult moved = fs.move(source, target);
    row.error = moved.error;
    switch (moved.status) {
    case MoveStatus::Moved:
        row.status = RowStatus::Renamed;
        if (const std::optional<FileState> after = fs.fileState(target))
            session.titles.moved(source, target, *after);
        break;
    case MoveStatus::TargetExists:
        row.status = RowStatus::NameTaken;
        break;
    case MoveStatus::Refused:
        row.status = moved.error == ENOENT ? RowStatus::Gone : RowStatus::Refused;
        break;
    case MoveStatus::LeftUnderTwoNames:
        row.status = RowStatus::LeftUnderTwoNames;
        break;
    }
    return row;
}

} // namespace

std::string add_full_path(std::string_view x)
{
    std::string result(x);
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}

bool file_exist(FileSystem &fs, const std::string &filename)
{
    return fs.fileSize(filename).has_value();
}

bool isMp3Name(std::string_view name)
{
    if (name.size() < 3)
        return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return lowerAscii(tail[0]) == 'm' && lowerAscii(tail[1]) == 'p' && tail[2] == '3';
}

bool naturalLess(std::string_view a, std::string_view b)
{
    std::size_t pa = 0;
    std::size_t pb = 0;
    while (pa < a.size() && pb < b.size()) {
        const bool numbers = isDigit(a[pa]) && isDigit(b[pb]);
        const std::string_view ra = nextRun(a, pa);
        const std::string_view rb = nextRun(b, pb);
        if (const int c = numbers ? compareNumbers(ra, rb) : compareFolded(ra, rb))
            return c < 0;
    }
    if (pa < a.size() || pb < b.size())
        return pb < b.size();
    return a < b;
}

std::string summaryText(std::int64_t processed, std::int64_t renamed)
{
    return "改名完成，共" + std::to_string(processed) + "个文件，成功转换了" + std::to_string(renamed) + "文件";
}

ScanStatus scan(Session &session, FileSystem &fs)
{
    const ScanStatus status = listFiles(session, fs);
    preview(session, fs);
    return status;
}

ScanStatus listFiles(Session &session, FileSystem &fs)
{
    FileTable &table = session.table;
    table.clear();
    std::vector<FolderEntry> entries;
    const ListStatus listed = fs.listFolder(session.workPath, entries);
    for (FolderEntry &entry : entries) {
        if (!isMp3Name(entry.name))
            continue;
        table.List1.push_back(std::move(entry.name));
        table.List1_full.push_back(std::move(entry.path));
    }
    std::sort(table.List1.begin(), table.List1.end(),
              [](const std::string &a, const std::string &b) { return naturalLess(a, b); });
    table.selected.assign(table.List1.size(), 0);
    // Titles of files that left the folder, or of another folder, are of no more use.
    std::vector<std::string> paths;
    paths.reserve(table.List1.size());
    const std::string folder = add_full_path(session.workPath);
    for (const std::string &name : table.List1)
        paths.push_back(folder + name);
    session.titles.keepOnly(paths);
    switch (listed) {
    case ListStatus::Complete:
        return ScanStatus::Complete;
    case ListStatus::Unreadable:
        return ScanStatus::FolderUnreadable;
    case ListStatus::Incomplete:
        break;
    }
    return ScanStatus::Incomplete;
}

void preview(Session &session, FileSystem &fs)
{
    FileTable &table = session.table;
    table.List2.clear();
    session.serials = 0;
    const std::size_t rows = table.rowCount();
    table.List2.reserve(rows);
    const std::vector<Checked> checks = checkRows(session, fs);
    session.titles.reserve(rows);
    std::string source = add_full_path(session.workPath);
    const std::size_t folderLength = source.size();
    std::string title;
    std::string name;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!inScope(session, i)) {
            table.List2.emplace_back(kPreviewOutOfScope);
            continue;
        }
        source.resize(folderLength);
        source += table.List1[i];
        name.clear();
        if (lookUpTitle(session, fs, source, checks[i], title) == TitleLookup::Found)
            makeNewName(session, title, source, name);
        // A name the rename pass would refuse is no name: the preview shows what the pass will do.
        const bool usable = !name.empty() && staysInFolder(name);
        table.List2.emplace_back(usable ? std::string_view(name) : kPreviewFailed);
        ++session.serials;
    }
}

RenameOutcome renamePass(Session &session, FileSystem &fs, Dialogs &dialogs)
{
    RenameOutcome outcome;
    outcome.confirmed = dialogs.confirm(std::string(kConfirmText), std::string(kConfirmTitle));
    if (outcome.confirmed) {
        session.serials = 0;
        const std::size_t rows = session.table.rowCount();
        for (std::size_t i = 0; i < rows; ++i) {
            if (!inScope(session, i))
                continue;
            const std::string folder = add_full_path(session.workPath);
            RowOutcome row = renameRow(session, fs, folder, session.table.List1[i]);
            if (row.status == RowStatus::Renamed)
                ++outcome.renamed;
            outcome.rows.push_back(std::move(row));
            ++session.serials;
        }
        outcome.processed = session.serials;
        dialogs.inform(summaryText(outcome.processed, outcome.renamed), std::string(kDoneTitle));
    }
    scan(session, fs);
    return outcome;
}

} // namespace kelvaro::engine
