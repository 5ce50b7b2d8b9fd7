// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_PRINTERS_H
#define KELVARO_TESTS_PRINTERS_H

#include "engine/rowstatus.h"

#include <array>
#include <ostream>

namespace kelvaro::engine {

// Row statuses by name in test failures.
inline void PrintTo(RowStatus status, std::ostream *out)
{
    static constexpr std::array names = {"Renamed",      "AlreadyNamed", "NameTaken", "NameTakenByEarlierRow",
                                         "LeavesFolder", "NoTag",        "NoTitle",   "NotText",
                                         "Unreadable",   "Gone",         "Refused",   "LeftUnderTwoNames",
                                         "Changed"};
    *out << names.at(static_cast<std::size_t>(status));
}

} // namespace kelvaro::engine

#endif
