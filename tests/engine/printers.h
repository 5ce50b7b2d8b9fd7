// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_PRINTERS_H
#define KELVARO_TESTS_PRINTERS_H

#include "engine/rowstatus.h"
#include "engine/songtitle.h"

#include <array>
#include <ostream>

namespace kelvaro::engine {

// Row statuses by name in test failures.
inline void PrintTo(RowStatus status, std::ostream *out)
{
    // Each name is found by the enumerator's underlying value, so the list must follow the order
    // of RowStatus's members; at() throws std::out_of_range for a value past the last name instead
    // of reading beyond the array.
    static constexpr std::array names = {"Renamed",      "AlreadyNamed",  "NameTaken", "NameTakenByEarlierRow",
                                         "LeavesFolder", "NoTag",         "NoTitle",   "NotText",
                                         "Unreadable",   "Gone",          "Refused",   "LeftUnderTwoNames",
                                         "Changed",      "OnlyId3v2Title"};
    *out << names.at(static_cast<std::size_t>(status));
}

// Prints the title's kind followed by its text in quotes, so a failing comparison shows both.
inline void PrintTo(const SongTitle &title, std::ostream *out)
{
    // Indexed by the value of title.kind, like the names above.
    static constexpr std::array kinds = {"Title", "NoTag", "Empty", "NotText", "OnlyInId3v2"};
    *out << kinds.at(static_cast<std::size_t>(title.kind)) << " \"" << title.text << '"';
}

} // namespace kelvaro::engine

#endif
