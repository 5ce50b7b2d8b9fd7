// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_PREVIEW_H
#define KELVARO_ENGINE_PREVIEW_H

#include <string_view>

namespace kelvaro::engine {

class FileSystem;
struct Session;

inline constexpr std::string_view kPreviewFailed = "转换失败";
inline constexpr std::string_view kPreviewOutOfScope = " ";

// Rewrites List2, the rows' facts and serials from the file table, the modes and the selection. Kept titles are checked
// on up to `threads` threads: on a network share every look at a file is a round trip.
void preview(Session &session, FileSystem &fs, unsigned threads);

} // namespace kelvaro::engine

#endif
