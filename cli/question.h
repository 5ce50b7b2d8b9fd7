// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_QUESTION_H
#define KELVARO_CLI_QUESTION_H

#include <cstdint>
#include <iosfwd>

namespace kelvaro::cli {

// Asks once for the whole run whether to rename, on `err`, and reads the answer from `in`. Returns true
// for y or yes in any letter case; an empty answer or the end of input means no.
bool askToRename(std::istream &in, std::ostream &err);
// The same for taking back the last pass over `files` files.
bool askToUndo(std::istream &in, std::ostream &err, std::int64_t files);

} // namespace kelvaro::cli

#endif
