// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_NATURALORDER_H
#define KELVARO_ENGINE_NATURALORDER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

// Natural order: digit runs by value (shorter run first on equal value), other runs case-insensitively,
// then plain code-point order.
bool naturalLess(std::string_view a, std::string_view b);

// A key whose byte order is the natural order: naturalLess(a, b) exactly when naturalKey(a) <
// naturalKey(b), or the keys are equal and a < b. Sorting by keys compares with memcmp.
std::string naturalKey(std::string_view name);

// The indexes of `names` in natural order. Each name's key is made once, all into one buffer: a folder
// of a million files is sorted without a million more strings.
std::vector<std::uint32_t> naturalOrder(const std::vector<std::string> &names);

// Puts names[order[i]] at place i, moving each name once: `order` must hold each index once.
void arrange(std::vector<std::string> &names, std::vector<std::uint32_t> order);

// Sorts `names` into natural order.
void sortNatural(std::vector<std::string> &names);

} // namespace kelvaro::engine

#endif
