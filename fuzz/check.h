// SPDX-License-Identifier: MIT
#ifndef KELVARO_FUZZ_CHECK_H
#define KELVARO_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash to libFuzzer, which then keeps the input that broke it. Unlike assert,
// it holds in every build type.
#define KELVARO_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

#endif
