// SPDX-License-Identifier: MIT
#include "engine/syserror.h"

#include <array>
#include <cstring>

namespace kelvaro::engine {

std::string systemErrorText(int error)
{
    // The GNU strerror_r: it may return a static text instead of filling the buffer, and is safe on any thread.
    std::array<char, 256> buffer{};
    return strerror_r(error, buffer.data(), buffer.size());
}

} // namespace kelvaro::engine
