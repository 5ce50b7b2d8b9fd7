// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_TEXT_H
#define KELVARO_CLI_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro::cli {

struct Shown
{
    std::string text;
    std::size_t width = 0; // terminal columns
};

// A name or a path as one line of a terminal can show it: decoded as the window shows names, then every
// character that could break the line or reorder what follows it (C0 and C1 controls, bidirectional
// embeddings, overrides and isolates, line and paragraph separators) becomes U+FFFD.
Shown shown(std::string_view raw);
// The same, appended to `out`; returns the width. Tables use it: one copy of each name, not two.
std::size_t appendShown(std::string &out, std::string_view raw);
// The width alone.
std::size_t shownWidth(std::string_view raw);

} // namespace kelvaro::cli

#endif
