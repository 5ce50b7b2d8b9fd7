// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SYSERROR_H
#define KELVARO_ENGINE_SYSERROR_H

#include <string>

namespace kelvaro::engine {

// The system's own words for an errno, in the process's locale, as the messages of both front ends quote it.
std::string systemErrorText(int error);

} // namespace kelvaro::engine

#endif
