// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SCAN_H
#define KELVARO_ENGINE_SCAN_H

#include <string_view>

namespace kelvaro::engine {

class FileSystem;
class ReadPool;
struct Session;

// A name ending in "mp3" in any letter case, at least three characters long.
bool isMp3Name(std::string_view name);

enum class ScanStatus {
    Complete,
    FolderUnreadable, // the folder could not be opened; the table is empty
    Incomplete,       // the listing failed part-way; the rows listed before stay
};

struct ScanResult
{
    ScanStatus status = ScanStatus::Complete;
    int error = 0; // errno, for FolderUnreadable and Incomplete
};

// Rebuilds the file table from the work folder (no row selected) and then runs the preview, reading through
// `pool` as preview() does.
ScanResult scan(Session &session, FileSystem &fs, ReadPool &pool, unsigned processors);
// The same through a pool of its own.
ScanResult scan(Session &session, FileSystem &fs, unsigned processors);

// The scan without its preview, for callers that show no preview: List2 is left empty.
ScanResult listFiles(Session &session, FileSystem &fs);

} // namespace kelvaro::engine

#endif
