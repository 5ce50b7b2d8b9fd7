// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_PRIVATENAME_H
#define KELVARO_ENGINE_PRIVATENAME_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

// What a private name parks a file for: the fallback move of a pass, of an undo, or the dropping of a second
// name when a move cut short is finished. Each has names of its own, so two can never meet.
enum class PrivateUse : char {
    Move = 'm',
    Undo = 'u',
    Recovery = 'r',
};

inline constexpr PrivateUse kPrivateUses[] = {PrivateUse::Move, PrivateUse::Undo, PrivateUse::Recovery};

// The name under which move `seq` of the pass `passId` may park a file in its folder: hidden, and no name a
// song can get.
std::string privateName(std::string_view passId, std::uint64_t seq, PrivateUse use);
// Whether `name` is such a name.
bool isPrivateName(std::string_view name);

} // namespace kelvaro::engine

#endif
