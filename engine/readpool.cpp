// SPDX-License-Identifier: MIT
#include "engine/readpool.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#include <utility>

namespace kelvaro::engine {

namespace {

// A file read from the page cache takes a few microseconds. One that takes longer either waited on its device or
// was preempted, which the thread's count of voluntary context switches tells apart: only waiting raises it.
constexpr auto kSlow = std::chrono::microseconds(20);
// A thread may also wait now and then for a lock another thread of the program holds (the allocator's, the address
// space's), so a batch widens at the second item that waited, not the first: on a slow device every item waits.
constexpr unsigned kWaitsToWiden = 2;
// Below this many items a batch spreads over processors only once an item waits: a helper costs a wake-up.
constexpr std::size_t kSpreadFrom = 256;
// A caller that waits on helpers is woken once this many items further on are done too, not for each item: the
// device answers them at about the pace they were asked, and a wake-up costs more than a row takes to make. Helpers
// that wait for the caller to move on are woken likewise once there is room for this many items: a batch that
// widened for a few files read from the device, its other files in the page cache, would otherwise wake a helper
// for every row made.
constexpr std::size_t kWakeAfter = kReadsInFlight / 4;

// Signals sent to the process (Ctrl-C's SIGINT, SIGTERM) go to the threads that run its work, not to a helper: a
// helper waiting on a network share would see its read cut short by one. Faults still reach the thread at fault.
void keepAwayProcessSignals()
{
    sigset_t signals;
    sigfillset(&signals);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&signals, fault);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

ReadPool::ReadPool(unsigned helpers, bool slowDevice) : m_helpers(helpers), m_slow(slowDevice) {}

ReadPool::~ReadPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

unsigned ReadPool::started() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<unsigned>(m_threads.size());
}

bool ReadPool::startsWide() const
{
    return m_slow.load();
}

void ReadPool::ask(ReadBatch &batch, unsigned helpers)
{
    unsigned more = 0;
    {
        const std::lock_guard lock(m_mutex);
        const unsigned wanted = std::min(helpers, m_helpers);
        if (m_ending || wanted <= batch.m_wanted)
            return;
        more = wanted - batch.m_wanted;
        batch.m_wanted = wanted;
        batch.m_asked = true;
        if (std::find(m_asking.begin(), m_asking.end(), &batch) == m_asking.end())
            m_asking.push_back(&batch);
        unsigned unmet = 0;
        for (const ReadBatch *asking : m_asking)
            unmet += asking->m_wanted - std::min(asking->m_wanted, asking->m_joined);
        // A thread started now waits for the lock, then looks for a batch like any idle one.
        while (m_idle < unmet && m_threads.size() < m_helpers) {
            m_threads.emplace_back([this] { serve(); });
            ++m_idle;
        }
    }
    // One wake-up for each helper asked for: waking every parked thread for a small folder costs more than its reads.
    for (unsigned i = 0; i < more; ++i)
        m_wake.notify_one();
}

void ReadPool::release(ReadBatch &batch, bool waitedOnDevice)
{
    // A batch that never asked for helpers has none to wait for: most folders read from the cache take no lock.
    if (batch.m_asked.load()) {
        std::unique_lock lock(m_mutex);
        std::erase(m_asking, &batch);
        m_left.wait(lock, [&] { return batch.m_working == 0; });
    }
    // A batch with nothing to read says nothing of the device.
    if (batch.m_count > 0)
        m_slow = waitedOnDevice;
}

ReadBatch *ReadPool::batchWanting() const
{
    for (ReadBatch *batch : m_asking)
        if (batch->m_joined < batch->m_wanted && batch->m_next.load() < batch->m_count)
            return batch;
    return nullptr;
}

void ReadPool::serve()
{
    keepAwayProcessSignals();
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Taken as found: the batch's caller takes items without the pool's lock, so a second look may find none.
        ReadBatch *wanting = nullptr;
        m_wake.wait(lock, [&] {
            wanting = batchWanting();
            return m_ending || wanting;
        });
        if (m_ending)
            return;
        ReadBatch &batch = *wanting;
        --m_idle;
        const unsigned slot = ++batch.m_joined;
        ++batch.m_working;
        lock.unlock();
        batch.help(slot);
        lock.lock();
        // The batch may end as soon as the lock is let go: it is not touched after this.
        --batch.m_working;
        ++m_idle;
        m_left.notify_all();
    }
}

ReadBatch::ReadBatch(ReadPool &pool, std::size_t count, BatchWidth width, Work work)
    : m_pool(pool), m_count(count), m_width(width), m_work(std::move(work)),
      m_window(std::max<std::size_t>(1, std::min(width.window, count))),
      m_done(std::make_unique<std::atomic<std::size_t>[]>(m_window))
{
    if (m_width.slots > 1 && m_count > 1) {
        if (m_pool.startsWide())
            widen();
        else if (m_width.processors > 1 && m_count >= kSpreadFrom)
            m_pool.ask(*this, std::min(m_width.processors, m_width.slots) - 1);
    }
    // Counted from here: waiting for the pool's lock above is no wait on the device.
    m_callerSwitches = voluntarySwitches();
}

ReadBatch::~ReadBatch()
{
    m_next.store(m_count); // no item is begun any more
    {
        const std::lock_guard lock(m_mutex);
    }
    m_room.notify_all();
    m_pool.release(*this, m_waited.load());
}

std::size_t ReadBatch::claim()
{
    std::size_t item = m_next.load();
    while (item < m_count && item < m_awaited.load() + m_window) {
        if (m_next.compare_exchange_weak(item, item + 1))
            return item;
    }
    return kNone;
}

void ReadBatch::measured(std::size_t item, unsigned slot, long &switches)
{
    const auto start = std::chrono::steady_clock::now();
    m_work(item, slot);
    // Once the batch has waited on its device, measuring each item would only cost.
    if (!m_waited.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() - start > kSlow) {
        const long now = voluntarySwitches();
        if (now > switches && ++m_waits >= kWaitsToWiden) {
            m_waited = true;
            widen();
        }
        switches = now;
    }
}

// The waits below are sequentially consistent with what they wait for: a thread that begins to wait just as the
// change is made either sees the change or is woken by it.
void ReadBatch::run(std::size_t item, unsigned slot, long &switches)
{
    measured(item, slot, switches);
    m_done[item % m_window].store(item + 1);
    // The caller waits for the items from m_callerFrom to m_callerWaits - 1: whichever of the first and the last is
    // done second wakes it.
    if (const std::size_t waits = m_callerWaits.load(); waits != 0) {
        const std::size_t from = m_callerFrom.load();
        if ((item == from || item + 1 == waits) && isDone(from) && isDone(waits - 1)) {
            {
                const std::lock_guard lock(m_mutex);
            }
            m_itemDone.notify_one();
            switches = voluntarySwitches(); // the lock may have been waited for
        }
    }
}

bool ReadBatch::isDone(std::size_t item) const
{
    return m_done[item % m_window].load() == item + 1;
}

void ReadBatch::widen()
{
    if (m_wide.exchange(true))
        return;
    const std::size_t left = m_count - std::min(m_count, m_next.load());
    m_pool.ask(*this, static_cast<unsigned>(std::min<std::size_t>(m_width.slots - 1, left)));
}

// Every item before the one awaited is awaited too, also those the caller has no use for: an item taken for a ring
// entry is only begun once every item before it in that entry is done.
void ReadBatch::await(std::size_t item)
{
    for (; m_awaitFrom <= item; ++m_awaitFrom)
        awaitOne(m_awaitFrom);
}

void ReadBatch::awaitOne(std::size_t item)
{
    // Until it asks for helpers, only the caller's thread has touched the batch: nobody to tell, nothing to wait for.
    // What it did is handed on to the helpers by the pool's lock, which asking takes.
    constexpr auto kAlone = std::memory_order_relaxed;
    while (!m_asked.load(kAlone)) {
        m_awaited.store(item, kAlone);
        const std::size_t next = m_next.load(kAlone);
        if (next > item)
            return;
        m_next.store(next + 1, kAlone);
        measured(next, 0, m_callerSwitches);
        m_done[next % m_window].store(next + 1, kAlone);
    }
    m_awaited.store(item);
    if (m_roomWaiters.load() > 0 && hasRoom()) {
        {
            const std::lock_guard lock(m_mutex);
        }
        m_room.notify_one();
    }
    while (!isDone(item)) {
        // Once helpers read, the caller takes no item beyond the one it awaits: it would wait on the device while
        // the rows read ahead wait for it.
        if (!m_wide.load() || m_next.load() <= item) {
            if (const std::size_t next = claim(); next != kNone) {
                run(next, 0, m_callerSwitches);
                continue;
            }
        }
        // Every item up to `last` is taken already, so someone will do it.
        const std::size_t last =
            m_wide.load() ? std::min({item + kWakeAfter, item + m_window - 1, m_next.load() - 1}) : item;
        std::unique_lock lock(m_mutex);
        m_callerFrom.store(item);
        m_callerWaits.store(last + 1);
        m_itemDone.wait(lock, [&] { return isDone(item) && isDone(last); });
        m_callerWaits.store(0);
        lock.unlock();
        m_callerSwitches = voluntarySwitches();
    }
}

void ReadBatch::finish()
{
    if (m_count > 0)
        await(m_count - 1);
}

void ReadBatch::waitForRoom()
{
    std::unique_lock lock(m_mutex);
    m_roomWaiters.fetch_add(1);
    m_room.wait(lock, [&] { return hasRoom(); });
    m_roomWaiters.fetch_sub(1);
}

bool ReadBatch::hasRoom() const
{
    const std::size_t next = m_next.load();
    // A window smaller than four times that wakes them for a quarter of it.
    const std::size_t room = std::max<std::size_t>(1, std::min(kWakeAfter, m_window / 4));
    return next >= m_count || next + std::min(room, m_count - next) <= m_awaited.load() + m_window;
}

void ReadBatch::help(unsigned slot)
{
    long switches = m_waited.load() ? 0 : voluntarySwitches();
    for (;;) {
        if (const std::size_t item = claim(); item != kNone) {
            run(item, slot, switches);
            continue;
        }
        if (m_next.load() >= m_count)
            return;
        waitForRoom();
        if (!m_waited.load())
            switches = voluntarySwitches();
    }
}

} // namespace kelvaro::engine
