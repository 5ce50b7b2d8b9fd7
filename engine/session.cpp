// SPDX-License-Identifier: MIT
#include "engine/session.h"

namespace kelvaro::engine {

void FileTable::clear()
{
    List1.clear();
    List1_full.clear();
    List2.clear();
    selected.clear();
    facts.clear();
    otherNames.clear();
    strays.clear();
    previewedAt = 0;
}

} // namespace kelvaro::engine
