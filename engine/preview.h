// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_PREVIEW_H
#define KELVARO_ENGINE_PREVIEW_H

#include <string_view>

namespace kelvaro::engine {

class FileSystem;
class ReadPool;
struct Session;

inline constexpr std::string_view kPreviewFailed = "转换失败";
inline constexpr std::string_view kPreviewOutOfScope = " ";

// Rewrites List2, the rows' facts and serials from the file table, the modes and the selection. The files are read,
// and the states of those with kept titles taken, through `pool`: many at a time once one waits on its device (on a
// network share every look at a file is a round trip), else on up to `processors` threads for a large folder.
void preview(Session &session, FileSystem &fs, ReadPool &pool, unsigned processors);
// The same through a pool of its own, whose threads end with the preview.
void preview(Session &session, FileSystem &fs, unsigned processors);

} // namespace kelvaro::engine

#endif
