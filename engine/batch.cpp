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

// <0, 0, >0 for the digit runs starting at a[i] and b[j], compared by value, the shorter run first on
// equal values; moves i and j past them.
int compareNumbers(std::string_view a, std::size_t &i, std::string_view b, std::size_t &j)
{
    const std::size_t startA = i;
    const std::size_t startB = j;
    while (i < a.size() && a[i] == '0')
        ++i;
    while (j < b.size() && b[j] == '0')
        ++j;
    const std::size_t valueA = i;
    const std::size_t valueB = j;
    while (i < a.size() && isDigit(a[i]))
        ++i;
    while (j < b.size() && isDigit(b[j]))
        ++j;
    if (i - valueA != j - valueB)
        return i - valueA < j - valueB ? -1 : 1;
    if (const int c = a.substr(valueA, i - valueA).compare(b.substr(valueB, j - valueB)))
        return c;
    if (i - startA != j - startB)
        return i - startA < j - startB ? -1 : 1;
    return 0;
}

// <0, 0, >0 for the runs of other characters starting at a[i] and b[j], compared with ASCII letters
// folded (byte order of UTF-8 is code-point order); moves i and j past them when they are equal.
int compareWords(std::string_view a, std::size_t &i, std::string_view b, std::size_t &j)
{
    for (;;) {
        const bool endA = i == a.size() || isDigit(a[i]);
        const bool endB = j == b.size() || isDigit(b[j]);
        if (endA || endB)
            return endA == endB ? 0 : (endA ? -1 : 1);
        const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(lowerAscii(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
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

Checked check(Session &session, FileSystem &fs, const std::string &path, const std::string &name)
{
    Checked checked;
    if (const TitleCache::Entry *kept = session.titles.lookup(name)) {
        checked.kept = kept;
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
    std::vector<std::size_t> pending;
    for (std::size_t row = 0; row < checks.size(); ++row) {
        if (!inScope(session, row))
            continue;
        if (const TitleCache::Entry *kept = session.titles.lookup(table.List1[row])) {
            checks[row].kept = kept;
            pending.push_back(row);
        }
    }
    const std::string folder = add_full_path(session.workPath);
    const auto work = [&](std::size_t from, std::size_t step) {
        std::string path = folder;
        for (std::size_t i = from; i < pending.size(); i += step) {
            path.resize(folder.size());
            path += table.List1[pending[i]];
            checks[pending[i]].state = fs.fileState(path);
        }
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
TitleLookup lookUpTitle(Session &session, FileSystem &fs, const std::string &path, const std::string &name,
                        const Checked &checked, std::string &title)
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
    if (state && session.rememberTitles)
        session.titles.remember(name, *state, title, readStart);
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
    const TitleLookup lookup = lookUpTitle(session, fs, source, oldName, check(session, fs, source, oldName), title);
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
            session.titles.moved(oldName, row.newName, *after);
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
    // Walked in place: sorting a large folder compares names a million times.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = isDigit(a[i]);
        const bool digitB = isDigit(b[j]);
        int c = 0;
        if (digitA && digitB)
            c = compareNumbers(a, i, b, j);
        else if (!digitA && !digitB)
            c = compareWords(a, i, b, j);
        else // a digit against any other character: the two can never fold alike
            c = static_cast<unsigned char>(lowerAscii(a[i])) < static_cast<unsigned char>(lowerAscii(b[j])) ? -1 : 1;
        if (c != 0)
            return c < 0;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    return a < b;
}

// Other runs: their folded bytes and a 0 byte, which sorts a run before a longer one it begins. Digit
// runs: the byte '0', which stands against other characters as any digit does, the length of the value
// without leading zeros, its digits, and the run's whole length, each length in two bytes.
std::string naturalKey(std::string_view name)
{
    std::string key;
    key.reserve(name.size() + 8);
    const auto appendLength = [&key](std::size_t length) {
        key.push_back(static_cast<char>((length >> 8) & 0xFF));
        key.push_back(static_cast<char>(length & 0xFF));
    };
    for (std::size_t i = 0; i < name.size();) {
        if (!isDigit(name[i])) {
            for (; i < name.size() && !isDigit(name[i]); ++i)
                key.push_back(lowerAscii(name[i]));
            key.push_back('\0');
            continue;
        }
        const std::size_t start = i;
        while (i < name.size() && name[i] == '0')
            ++i;
        const std::size_t value = i;
        while (i < name.size() && isDigit(name[i]))
            ++i;
        key.push_back('0');
        appendLength(i - value);
        key.append(name.substr(value, i - value));
        appendLength(i - start);
    }
    return key;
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
    // Each name's key is made once; the sort then compares plain bytes.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(table.List1.size());
    for (std::string &name : table.List1)
        keyed.emplace_back(naturalKey(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        table.List1[i] = std::move(keyed[i].second);
    table.selected.assign(table.List1.size(), 0);
    // Titles of files that left the folder, or of another folder, are of no more use.
    session.titles.useFolder(add_full_path(session.workPath));
    session.titles.keepOnly(table.List1);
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
    session.titles.useFolder(add_full_path(session.workPath));
    const std::vector<Checked> checks = checkRows(session, fs);
    if (session.rememberTitles)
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
        if (lookUpTitle(session, fs, source, table.List1[i], checks[i], title) == TitleLookup::Found)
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
        session.titles.useFolder(add_full_path(session.workPath));
        session.serials = 0;
        const std::size_t rows = session.table.rowCount();
        const std::string folder = add_full_path(session.workPath);
        for (std::size_t i = 0; i < rows; ++i) {
            if (!inScope(session, i))
                continue;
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
