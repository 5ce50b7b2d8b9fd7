// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SESSION_H
#define KELVARO_ENGINE_SESSION_H

#include "engine/folderencoding.h"
#include "engine/numbering.h"
#include "engine/rowstatus.h"
#include "engine/songtitle.h"
#include "engine/tagencoding.h"
#include "engine/titlecache.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

enum class Scope : int {
    All = 0,      // 转换选目录中所有的文件
    Selected = 1, // 转换目录中选定文件
};

// What the preview expects to become of one row: why it shows 转换失败, or why the pass would leave it.
struct RowFact
{
    bool inScope = false;
    RowStatus status = RowStatus::Renamed;
    int error = 0;           // errno, for Unreadable
    bool stateKnown = false; // the file was looked at: the pass gives the name only while it still stands so
    // Set when the new name is the row's number alone: why the title gave nothing to put after it.
    std::optional<RowStatus> numberAlone{};
};

// The three parallel lists of the file table. Only the row count of List1_full is used; its rows do
// not correspond to those of List1, and its paths are made only when asked for.
struct FileTable
{
    std::vector<std::string> List1;      // file names, natural order
    std::vector<std::uint32_t> listed;   // List1_full: the List1 row of each file, in listing order
    std::vector<std::string> List2;      // preview rows, List1 order
    std::vector<char> selected;          // selection of List1, one flag per row
    std::vector<RowFact> facts;          // what the preview expects of each row, List1 order
    std::vector<FileState> states;       // how the preview found each row's file; only when a pass may follow
    std::vector<std::string> otherNames; // folders of the work folder whose names a new name could take
    std::vector<std::string> strays;     // names a move cut short left behind (see isPrivateName)
    std::int64_t previewedAt = 0;        // when the last preview began, on the file system's clock
    FolderReading reading;               // the code page the last preview read the tags in, and why

    std::size_t rowCount() const { return listed.size(); }
    // List1_full: the full path of each file inside `folder`, in listing order.
    std::vector<std::string> List1_full(std::string_view folder) const;
    bool isSelected(std::size_t row) const { return row < selected.size() && selected[row] != 0; }
    void clear();
};

// What the main window owns and shows; the scan, preview and rename passes read and change it.
struct Session
{
    std::string workPath; // the work folder, as the caption of work_path shows it
    Numbering numbering = Numbering::None;
    Scope scope = Scope::All;
    FileTable table;
    std::int64_t serials = 0;                // rows in scope of the last pass; no 16-bit limit
    TitleCache titles;                       // what the passes read, so unchanged files are not read again
    bool rememberTitles = true;              // off where no later pass reads the same files again
    bool passMayFollow = true;               // off for a one-shot preview: the files' states are then not kept
    bool preferId3v2 = false;                // a title of the ID3v2 tag comes before the ID3v1 one
    TagEncoding encoding = TagEncoding::Gbk; // the code page of the tags' text

    // Every row is in scope, or only the selected ones.
    bool inScope(std::size_t row) const { return scope != Scope::Selected || table.isSelected(row); }
};

} // namespace kelvaro::engine

#endif
