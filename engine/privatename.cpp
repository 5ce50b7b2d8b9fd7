// SPDX-License-Identifier: MIT
#include "engine/privatename.h"

namespace kelvaro::engine {

namespace {

constexpr std::string_view kPrivatePrefix = ".kelvaro-";

} // namespace

// Joins the prefix, the pass id, a dash, the use's letter and the sequence: pass "p1", move 7 and
// PrivateUse::Move give ".kelvaro-p1-m7".
std::string privateName(std::string_view passId, std::uint64_t seq, PrivateUse use)
{
    std::string name(kPrivatePrefix);
    name += passId;
    name += '-';
    name += static_cast<char>(use);
    name += std::to_string(seq);
    return name;
}

bool isPrivateName(std::string_view name)
{
    // Only the prefix is checked, so a name from any pass or any use counts.
    return name.starts_with(kPrivatePrefix);
}

} // namespace kelvaro::engine
