// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_INORDER_H
#define KELVARO_CLI_INORDER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kelvaro::cli {

// Runs work(0) ... work(count - 1) on up to `jobs` threads, and hands each result to `emit` on the
// calling thread in index order, so what is written never depends on which thread finished first.
// When `emit` returns false no further index is started; the results of those already started are
// still handed on, in order. `tick` runs on the calling thread at least every `interval` meanwhile.
template <typename Result>
void runInOrder(std::size_t count, unsigned jobs, const std::function<Result(std::size_t)> &work,
                const std::function<bool(Result &)> &emit, const std::function<void()> &tick,
                std::chrono::milliseconds interval)
{
    std::vector<std::optional<Result>> results(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;
    const auto worker = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count || stop)
                return;
            Result result = work(i);
            const std::lock_guard lock(mutex);
            results[i] = std::move(result);
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    const std::size_t threadCount = std::min<std::size_t>(std::max(jobs, 1u), count);
    for (std::size_t t = 0; t < threadCount; ++t)
        threads.emplace_back(worker);

    std::size_t emitted = 0;
    while (emitted < count && !stop) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            const bool done = ready.wait_for(lock, interval, [&] { return results[emitted].has_value(); });
            if (done)
                result = std::move(results[emitted]);
        }
        if (result) {
            ++emitted;
            if (!emit(*result))
                stop = true;
        }
        tick();
    }
    for (std::thread &thread : threads)
        thread.join();
    // Only indexes below `next` were started, each by one thread that has now stored its result.
    const std::size_t started = std::min(next.load(), count);
    for (; emitted < started; ++emitted)
        if (results[emitted])
            emit(*results[emitted]);
}

} // namespace kelvaro::cli

#endif
