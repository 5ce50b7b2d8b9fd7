// SPDX-License-Identifier: MIT
#include "cli/parallel.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using kelvaro::cli::mapInParallel;
using kelvaro::cli::runInOrder;

// runInOrder runs the first callable for each index on up to jobs threads and hands each result to
// the second; here it must do so in index order and on the calling thread, also with 64 jobs for
// 12 indexes.
TEST(Parallel, ResultsAreHandedOnInIndexOrderWhicheverThreadFinishesFirst)
{
    for (const unsigned jobs : {1u, 2u, 4u, 64u}) {
        SCOPED_TRACE(jobs);
        constexpr std::size_t kCount = 12;
        const auto thread = std::this_thread::get_id();
        std::vector<std::size_t> emitted;
        bool emittedElsewhere = false;
        runInOrder<std::size_t>(
            kCount, jobs,
            [](std::size_t i) {
                // The first indexes take longest, so later ones are done before them.
                std::this_thread::sleep_for(std::chrono::milliseconds(kCount - i));
                return i;
            },
            [&](std::size_t &i) {
                // Turns true, and stays so, once any result is handed on off the test's thread.
                emittedElsewhere = emittedElsewhere || std::this_thread::get_id() != thread;
                emitted.push_back(i);
                return true;
            });
        std::vector<std::size_t> expected(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            expected[i] = i;
        EXPECT_EQ(emitted, expected);
        EXPECT_FALSE(emittedElsewhere) << "results are handed on on the calling thread";
    }
}

// The hand-on returns false at index 2, which stops the run: with one job nothing starts after
// index 2, so three started; with three jobs a few more may have started, and each of them is
// still handed on.
TEST(Parallel, AStopStartsNoFurtherIndexButHandsOnThoseStarted)
{
    for (const unsigned jobs : {1u, 3u}) {
        SCOPED_TRACE(jobs);
        constexpr std::size_t kCount = 2000;
        // Atomic because the work runs on several threads at once.
        std::atomic<std::size_t> started = 0;
        std::vector<std::size_t> emitted;
        runInOrder<std::size_t>(
            kCount, jobs,
            [&](std::size_t i) {
                ++started;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return i;
            },
            [&](std::size_t &i) {
                emitted.push_back(i);
                return i != 2;
            });
        EXPECT_EQ(emitted.size(), started.load()) << "every index started is handed on";
        EXPECT_LT(started.load(), kCount);
        if (jobs == 1) {
            EXPECT_EQ(started.load(), 3u) << "one thread starts nothing after the stop";
        }
    }
}

// mapInParallel gathers each result into a vector at its index; a count of 0 gives an empty
// vector.
TEST(Parallel, MapReturnsEveryResultInIndexOrder)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{50}}) {
        SCOPED_TRACE(count);
        const std::vector<int> squares =
            mapInParallel<int>(count, 8, [](std::size_t i) { return static_cast<int>(i * i); });
        ASSERT_EQ(squares.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(squares[i], static_cast<int>(i * i));
    }
}
