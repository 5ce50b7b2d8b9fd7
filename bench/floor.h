// SPDX-License-Identifier: MIT
#ifndef KELVARO_BENCH_FLOOR_H
#define KELVARO_BENCH_FLOOR_H

#include <cstddef>
#include <string>
#include <vector>

namespace kelvaro::bench {

// The bytes at a file's end that the floor reads: an ID3v1 tag and what a check around it looks at.
constexpr long kWindow = 201;

// The names of the regular files directly in the open folder `folder`, in the listing's order (read through a
// descriptor of its own); empty when it cannot be listed.
std::vector<std::string> regularFiles(int folder);

// The least any tool reading a tag at a file's end must do: opens `name` in the open folder `folder` read-only
// and without waiting, stats it, reads its last kWindow bytes and closes it. True when the window was read in
// full.
bool readWindow(int folder, const char *name);

// The floor of one folder: open it, list it, then read every file's window, spread over `threads` threads
// (the calling thread alone for 1). Returns the number of windows read in full.
std::size_t floorFolder(const std::string &folder, unsigned threads);

// The floor of a tree: every folder under `root` (links not followed) listed and every file's window read,
// the folders shared out among `threads` threads as they are found. Returns the number of windows read in full.
std::size_t floorTree(const std::string &root, unsigned threads);

} // namespace kelvaro::bench

#endif
