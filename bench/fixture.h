// SPDX-License-Identifier: MIT
#ifndef KELVARO_BENCH_FIXTURE_H
#define KELVARO_BENCH_FIXTURE_H
#endif
