// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_PATHS_H
#define KELVARO_ENGINE_PATHS_H

#include <string>
#include <string_view>

namespace kelvaro::engine {

// `x` followed by "/", or `x` unchanged when it already ends in "/". The empty text gives "/".
std::string add_full_path(std::string_view x);

// `name` inside `folder`: one "/" between them, whether or not `folder` ends in one.
std::string joinPath(std::string_view folder, std::string_view name);

// A name that stays in the folder it is named in: not empty, no "/", not "." or "..", and no NUL, which
// would cut it short on its way to the system.
bool isPlainName(std::string_view name);

} // namespace kelvaro::engine

#endif
