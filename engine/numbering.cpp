// SPDX-License-Identifier: MIT
#include "engine/numbering.h"

#include "engine/gbk.h"
#include "engine/paths.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace kelvaro::engine {

namespace {

// Start offsets of the characters of a UTF-8 text.
std::vector<std::size_t> charStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(1, utf8CharLength(text, i)))
        starts.push_back(i);
    return starts;
}

// The 6th and 5th characters from the end of `shown`, or nothing when it has 5 or fewer.
std::string twoCharsBeforeExtension(std::string_view shown)
{
    const std::vector<std::size_t> starts = charStarts(shown);
    const std::size_t n = starts.size();
    if (n <= 5)
        return {};
    const std::size_t from = starts[n - 6];
    return std::string(shown.substr(from, starts[n - 4] - from));
}

// The two characters before ".mp3" as the name is shown: a GBK name gives its characters in UTF-8, the
// form of the title they go with.
std::string oldNameNumber(std::string_view folderPath, std::string_view name)
{
    std::string shown = displayName(name);
    if (charStarts(shown).size() < 6 && !folderPath.empty())
        shown.insert(0, displayPath(add_full_path(folderPath)));
    return twoCharsBeforeExtension(shown);
}

std::string sequenceNumber(std::int64_t serials)
{
    std::array<char, 32> buffer{};
    // Counted without a sign: the number after the largest count is still a number, not an overflow.
    std::snprintf(buffer.data(), buffer.size(), "%02llu", static_cast<unsigned long long>(serials) + 1);
    return buffer.data();
}

} // namespace

std::string songNumber(std::string_view folderPath, std::string_view name, Numbering mode, std::int64_t serials)
{
    switch (mode) {
    case Numbering::None:
        return {};
    case Numbering::FromOldName:
        return oldNameNumber(folderPath, name);
    case Numbering::Sequence:
        return sequenceNumber(serials);
    }
    return {};
}

} // namespace kelvaro::engine
