// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_READPOOL_H
#define KELVARO_ENGINE_READPOOL_H

#include "engine/filesystem.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaro::engine {

class ReadBatch;

// Threads that read files for batches of reads that wait on a device. A disk, a USB drive or a network share
// answers many requests in flight far sooner than the same requests one after another, so the pool is sized for
// the device's queue, not for the processors; its threads only wait. They are started when a batch first asks for
// them and parked in between, so a folder that is read from the page cache starts none. Batches of several folders
// may share one pool, so that a tree of small folders still keeps many reads in flight.
class ReadPool
{
public:
    // `helpers`: the most threads it starts. `slowDevice`: its first batch starts wide, as one after a batch that
    // waited on its device does.
    explicit ReadPool(unsigned helpers = kReadsInFlight - 1, bool slowDevice = false);
    // No batch may be running.
    ~ReadPool();
    ReadPool(const ReadPool &) = delete;
    ReadPool &operator=(const ReadPool &) = delete;

    // Threads started so far.
    unsigned started() const;

private:
    friend class ReadBatch;

    // Up to `helpers` helpers in all for `batch`.
    void ask(ReadBatch &batch, unsigned helpers);
    // Takes `batch` off the pool's hands once no helper works on it any more.
    void release(ReadBatch &batch, bool waitedOnDevice);
    bool startsWide() const;
    void serve();
    ReadBatch *batchWanting() const;

    const unsigned m_helpers;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // a batch asks for helpers, or the pool ends
    std::condition_variable m_left; // a helper left a batch
    std::vector<ReadBatch *> m_asking;
    std::vector<std::thread> m_threads;
    unsigned m_idle = 0;
    bool m_ending = false;
    std::atomic<bool> m_slow = false; // the last batch released that read anything waited on its device
};

// How a batch spreads its items over threads.
struct BatchWidth
{
    unsigned slots = 1;      // read slots of the file system: the threads of the batch take one each, 0 the caller's
    unsigned processors = 1; // threads a large batch may keep busy when nothing waits on a device
    std::size_t window = std::size_t(16) * kReadsInFlight; // items done ahead of the one the caller awaits, at most
};

// Items 0 to count - 1 of one caller, each done once by `work(item, slot)` on whichever thread takes it, `slot`
// being a read slot no other thread of the batch uses meanwhile (the caller's is 0). The caller's thread works
// alone at first and the pool's helpers join once items wait on their device: take longer than a file read from
// the cache ever does, and put their thread to sleep. A large batch with several processors to use has helpers
// from the start, and a batch after one that waited starts wide. Items are taken in order; what an item gives is
// the caller's to keep, e.g. in a ring of `window` entries indexed by item.
class ReadBatch
{
public:
    using Work = std::function<void(std::size_t item, unsigned slot)>;

    ReadBatch(ReadPool &pool, std::size_t count, BatchWidth width, Work work);
    // Waits for the helpers still working on it; items not begun are never done.
    ~ReadBatch();
    ReadBatch(const ReadBatch &) = delete;
    ReadBatch &operator=(const ReadBatch &) = delete;

    // Returns once `item` and every item before it are done, doing items meanwhile. Items are awaited in order: from
    // then on the entries of those before `item` may be taken for items `window` further on.
    void await(std::size_t item);
    // Awaits every item.
    void finish();
    // Whether it asked the pool for helpers to read beside the caller.
    bool wide() const { return m_wide.load(); }

private:
    friend class ReadPool;

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void awaitOne(std::size_t item);
    std::size_t claim();
    bool isDone(std::size_t item) const;
    void measured(std::size_t item, unsigned slot, long &switches);
    void run(std::size_t item, unsigned slot, long &switches);
    void help(unsigned slot);
    void widen();
    void waitForRoom();
    // Room for a helper to be woken for: for several items beyond those taken, or for every item left.
    bool hasRoom() const;

    ReadPool &m_pool;
    const std::size_t m_count;
    const BatchWidth m_width;
    const Work m_work;
    const std::size_t m_window;
    std::unique_ptr<std::atomic<std::size_t>[]> m_done; // item + 1 once done, by item modulo the window
    std::atomic<std::size_t> m_next = 0;                // the first item not taken
    std::atomic<std::size_t> m_awaited = 0;             // the item the caller awaits: those before it are used
    std::atomic<bool> m_wide = false;
    std::atomic<bool> m_asked = false;          // it asked the pool for helpers
    std::atomic<unsigned> m_waits = 0;          // items that waited
    std::atomic<bool> m_waited = false;         // enough items waited to tell a slow device
    std::atomic<std::size_t> m_callerFrom = 0;  // the first item the caller waits for
    std::atomic<std::size_t> m_callerWaits = 0; // the last item it waits for + 1 while it waits, else 0
    std::atomic<unsigned> m_roomWaiters = 0;    // helpers waiting for the caller to move on
    long m_callerSwitches = 0;
    std::size_t m_awaitFrom = 0; // the first item not awaited yet
    std::mutex m_mutex;
    std::condition_variable m_itemDone; // the item the caller waits for is done
    std::condition_variable m_room;     // the caller moved on, or the batch ends
    // Under the pool's mutex:
    unsigned m_wanted = 0;  // helpers asked for
    unsigned m_joined = 0;  // helpers that joined, each with slot m_joined as it was when it joined
    unsigned m_working = 0; // helpers in it now
};

} // namespace kelvaro::engine

#endif
