// SPDX-License-Identifier: MIT
#include "engine/naturalorder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kelvaro::engine {

namespace {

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

} // namespace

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

namespace {

// Calls word(run) for each run of other characters and number(run, value) for each digit run, where
// `value` is the run without its leading zeros.
template <typename Word, typename Number> void eachRun(std::string_view name, Word &&word, Number &&number)
{
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        if (!isDigit(name[i])) {
            while (i < name.size() && !isDigit(name[i]))
                ++i;
            word(name.substr(start, i - start));
            continue;
        }
        while (i < name.size() && name[i] == '0')
            ++i;
        const std::size_t value = i;
        while (i < name.size() && isDigit(name[i]))
            ++i;
        number(name.substr(start, i - start), name.substr(value, i - value));
    }
}

// Other runs: their folded bytes and a 0 byte, which sorts a run before a longer one it begins. Digit
// runs: the byte '0', which stands against other characters as any digit does, the length of the value
// without leading zeros, its digits, and the run's whole length, each length in two bytes.
void appendNaturalKey(std::string &key, std::string_view name)
{
    const auto appendLength = [&key](std::size_t length) {
        key.push_back(static_cast<char>((length >> 8) & 0xFF));
        key.push_back(static_cast<char>(length & 0xFF));
    };
    eachRun(
        name,
        [&](std::string_view word) {
            for (const char c : word)
                key.push_back(lowerAscii(c));
            key.push_back('\0');
        },
        [&](std::string_view run, std::string_view value) {
            key.push_back('0');
            appendLength(value.size());
            key.append(value);
            appendLength(run.size());
        });
}

std::size_t naturalKeySize(std::string_view name)
{
    std::size_t size = 0;
    eachRun(
        name, [&](std::string_view word) { size += word.size() + 1; },
        [&](std::string_view, std::string_view value) { size += value.size() + 5; });
    return size;
}

} // namespace

std::string naturalKey(std::string_view name)
{
    std::string key;
    key.reserve(naturalKeySize(name));
    appendNaturalKey(key, name);
    return key;
}

std::vector<std::uint32_t> naturalOrder(const std::vector<std::string> &names)
{
    // Measured first: a buffer that grows by doubling would hold up to twice the keys of a large folder.
    std::size_t size = 0;
    for (const std::string &name : names)
        size += naturalKeySize(name);
    std::string keys;
    keys.reserve(size);
    std::vector<std::uint32_t> starts;
    starts.reserve(names.size() + 1);
    for (const std::string &name : names) {
        starts.push_back(static_cast<std::uint32_t>(keys.size()));
        appendNaturalKey(keys, name);
    }
    starts.push_back(static_cast<std::uint32_t>(keys.size()));
    const auto keyOf = [&](std::uint32_t i) {
        return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
    };
    std::vector<std::uint32_t> order(names.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byKey = keyOf(a).compare(keyOf(b));
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    return order;
}

void arrange(std::vector<std::string> &names, std::vector<std::uint32_t> order)
{
    // Cycle by cycle, each name moved once; `order` marks the places already filled.
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        std::string first = std::move(names[i]);
        std::uint32_t place = i;
        for (;;) {
            const std::uint32_t from = order[place];
            order[place] = place;
            if (from == i) {
                names[place] = std::move(first);
                break;
            }
            names[place] = std::move(names[from]);
            place = from;
        }
    }
}

void sortNatural(std::vector<std::string> &names)
{
    arrange(names, naturalOrder(names));
}

} // namespace kelvaro::engine
