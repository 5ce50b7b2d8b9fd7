// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_PARALLEL_H
#define KELVARO_CLI_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kelvaro::cli {

// Runs work(0) ... work(count - 1) on up to `jobs` threads, the calling one among them, and hands each
// result to `emit` on the calling thread in index order, so what is written never depends on which
// thread finished first. When `emit` returns false no further index is started; the results of those
// already started are still handed on, in order.
template <typename Result>
void runInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)> &work,
                const std::function<bool(Result &)> &emit)
{
    std::vector<std::optional<Result>> results(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;
    // Every index taken is run and stored, so that the caller can wait for it.
    const auto runOne = [&] {
        if (stop)
            return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        Result result = work(i);
        const std::lock_guard lock(mutex);
        results[i] = std::move(result);
        ready.notify_all();
        return true;
    };
    std::vector<std::thread> helpers;
    const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), count);
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([&] {
            while (runOne()) {
            }
        });

    std::size_t emitted = 0;
    const auto emitReady = [&] {
        for (;;) {
            std::optional<Result> result;
            {
                const std::lock_guard lock(mutex);
                if (emitted == count || !results[emitted])
                    return;
                result = std::move(results[emitted]);
            }
            ++emitted;
            if (!emit(*result))
                stop = true;
        }
    };
    // The calling thread works too, and writes out what is ready between its own folders.
    for (;;) {
        emitReady();
        if (runOne())
            continue;
        const std::size_t started = std::min(next.load(), count);
        if (emitted >= started)
            break;
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return results[emitted].has_value(); });
    }
    for (std::thread &helper : helpers)
        helper.join();
    // A helper may have taken an index just before the loop above ended.
    emitReady();
}

// Runs work(0) ... work(count - 1) on up to `jobs` threads and returns the results in index order.
template <typename Result>
std::vector<Result> mapInParallel(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)> &work)
{
    std::vector<Result> results;
    results.reserve(count);
    runInOrder<Result>(count, jobs, work, [&](Result &result) {
        results.push_back(std::move(result));
        return true;
    });
    return results;
}

} // namespace kelvaro::cli

#endif
