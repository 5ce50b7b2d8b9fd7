// SPDX-License-Identifier: MIT
// Ways of keeping many reads in flight, each reading the last 201 bytes of every file of a folder of 10,000
// (open read-only and without waiting through the folder's descriptor, stat, read, close), by turns with the
// floors of the same work on one thread and on 64: io_uring through liburing keeping N files in flight from one
// thread, a pool of N blocking threads, and a pool that starts on the calling thread and wakes its helpers only
// once a file proves slow. Warm, with the page cache dropped before each pass, and through latencyfs's 1 ms
// round trips. Every pass lists the folder first, as the floors do.
#include "bench/device.h"
#include "bench/fixture.h"
#include "bench/floor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#ifdef KELVARO_HAVE_URING
#include <liburing.h>
#endif

namespace {

using kelvaro::bench::kWindow;
using kelvaro::bench::readWindow;
using namespace std::chrono_literals;

constexpr std::size_t kFiles = 10000;
// Warm, a file's calls take a few microseconds; one that takes longer either waited for its device or was
// preempted, which the thread's count of voluntary context switches tells apart.
constexpr auto kSlow = 20us;

long voluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Reads the window of every named file of an open folder; returns how many were read in full.
class Reader
{
public:
    virtual ~Reader() = default;
    virtual std::size_t readAll(int folder, const std::vector<std::string> &names) = 0;
    // Why it cannot read here (io_uring refused), or empty.
    virtual std::string unavailable() const { return {}; }
    // Passes in which it went beyond the calling thread, for the adaptive pool.
    virtual std::size_t widened() const { return 0; }
};

// Blocking threads made once and parked between passes. All of them start at once, the calling thread
// waiting; or (adaptive) the calling thread starts alone and wakes them only once a file's calls blocked
// (took longer than kSlow, and the thread slept), then goes on beside them.
class Pool final : public Reader
{
public:
    Pool(unsigned threads, bool adaptive) : m_adaptive(adaptive)
    {
        for (unsigned i = adaptive ? 1 : 0; i < threads; ++i)
            m_threads.emplace_back([this] { serve(); });
    }

    ~Pool() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    std::size_t readAll(int folder, const std::vector<std::string> &names) override
    {
        m_folder = folder;
        m_names = &names;
        m_next = 0;
        m_read = 0;
        bool woken = false;
        if (!m_adaptive) {
            wake();
            woken = true;
        } else {
            const long switches = voluntarySwitches();
            std::size_t mine = 0;
            for (std::size_t i = m_next++; i < names.size(); i = m_next++) {
                const auto start = std::chrono::steady_clock::now();
                mine += readWindow(folder, names[i].c_str());
                if (!woken && std::chrono::steady_clock::now() - start > kSlow && voluntarySwitches() > switches) {
                    wake();
                    woken = true;
                }
            }
            m_read += mine;
        }
        if (woken) {
            ++m_widened;
            std::unique_lock lock(m_mutex);
            m_done.wait(lock, [&] { return m_working == 0; });
        }
        return m_read;
    }

    std::size_t widened() const override { return m_adaptive ? m_widened : 0; }

private:
    void wake()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_pass;
            m_working = static_cast<unsigned>(m_threads.size());
        }
        m_wake.notify_all();
    }

    void serve()
    {
        std::size_t seen = 0;
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_pass != seen; });
                if (m_stop)
                    return;
                seen = m_pass;
            }
            std::size_t mine = 0;
            for (std::size_t i = m_next++; i < m_names->size(); i = m_next++)
                mine += readWindow(m_folder, (*m_names)[i].c_str());
            m_read += mine;
            const std::lock_guard lock(m_mutex);
            if (--m_working == 0)
                m_done.notify_one();
        }
    }

    const bool m_adaptive;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::size_t m_pass = 0;
    unsigned m_working = 0;
    bool m_stop = false;
    int m_folder = -1;
    const std::vector<std::string> *m_names = nullptr;
    std::atomic<std::size_t> m_next = 0;
    std::atomic<std::size_t> m_read = 0;
    std::size_t m_widened = 0;
};

#ifdef KELVARO_HAVE_URING

// io_uring from one thread, `depth` files in flight: openat, then statx (or fstat on this thread), then a
// read with its close hard-linked behind it, so that the descriptor is closed whatever the read gives.
// The kernel hands what cannot finish at once to its own workers (io-wq), which it bounds by default to
// min(ring size, 4 per processor); `raiseWorkers` lifts the bound to `depth`.
class Ring final : public Reader
{
public:
    Ring(unsigned depth, bool raiseWorkers, bool statInRing) : m_statInRing(statInRing), m_slots(depth)
    {
        const unsigned entries = 2 * depth; // a slot holds two requests at most: the read and its close
        io_uring_params params{};
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
        int result = io_uring_queue_init_params(entries, &m_ring, &params);
        if (result == -EINVAL) { // kernels before 6.1
            params = {};
            result = io_uring_queue_init_params(entries, &m_ring, &params);
        }
        if (result < 0) {
            m_error = std::string("io_uring_queue_init: ") + std::strerror(-result);
            return;
        }
        m_ready = true;
        // The limits belong to the thread's workers, shared by its rings: set them either way.
        rlimit processes{};
        getrlimit(RLIMIT_NPROC, &processes);
        const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
        unsigned limits[2] = {raiseWorkers ? depth : std::min(params.sq_entries, 4 * processors),
                              raiseWorkers ? depth
                                           : static_cast<unsigned>(std::min<rlim_t>(processes.rlim_cur, 1u << 30))};
        if (const int set = io_uring_register_iowq_max_workers(&m_ring, limits); set < 0)
            m_error = std::string("io_uring_register_iowq_max_workers: ") + std::strerror(-set);
    }

    ~Ring() override
    {
        if (m_ready)
            io_uring_queue_exit(&m_ring);
    }

    std::string unavailable() const override { return m_error; }

    std::size_t readAll(int folder, const std::vector<std::string> &names) override
    {
        m_folder = folder;
        m_names = &names;
        m_next = 0;
        m_read = 0;
        m_busy = 0;
        for (Slot &slot : m_slots)
            startFile(slot);
        while (m_busy > 0) {
            io_uring_submit_and_wait(&m_ring, 1);
            unsigned head = 0;
            unsigned seen = 0;
            io_uring_cqe *cqe = nullptr;
            io_uring_for_each_cqe(&m_ring, head, cqe)
            {
                ++seen;
                advance(cqe->user_data, cqe->res);
            }
            io_uring_cq_advance(&m_ring, seen);
        }
        return m_read;
    }

private:
    // What a completion answers; it travels in the request's user data beside the slot's index.
    enum Request : std::uint64_t { Open, Stat, Read, Close, Requests };

    struct Slot
    {
        int fd = -1;
        int pending = 0; // completions still due for this file
        struct statx stx
        {
        };
        std::array<char, kWindow> window{};
    };

    io_uring_sqe *request(Slot &slot, Request what)
    {
        io_uring_sqe *sqe = io_uring_get_sqe(&m_ring);
        if (!sqe) {
            io_uring_submit(&m_ring);
            sqe = io_uring_get_sqe(&m_ring);
        }
        io_uring_sqe_set_data64(sqe, static_cast<std::uint64_t>(&slot - m_slots.data()) * Requests + what);
        ++slot.pending;
        return sqe;
    }

    void startFile(Slot &slot)
    {
        if (m_next >= m_names->size())
            return;
        ++m_busy;
        slot.pending = 0;
        io_uring_prep_openat(request(slot, Open), m_folder, (*m_names)[m_next++].c_str(),
                             O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    }

    // The close is hard-linked behind the read: it runs whatever the read gives.
    void readTail(Slot &slot, long long size)
    {
        if (size >= kWindow) {
            io_uring_sqe *read = request(slot, Read);
            io_uring_prep_read(read, slot.fd, slot.window.data(), kWindow, static_cast<std::uint64_t>(size - kWindow));
            read->flags |= IOSQE_IO_HARDLINK;
        }
        io_uring_prep_close(request(slot, Close), slot.fd);
    }

    void advance(std::uint64_t data, int result)
    {
        Slot &slot = m_slots[data / Requests];
        --slot.pending;
        switch (data % Requests) {
        case Open:
            if (result < 0)
                break;
            slot.fd = result;
            if (m_statInRing) {
                io_uring_prep_statx(request(slot, Stat), slot.fd, "", AT_EMPTY_PATH, STATX_SIZE, &slot.stx);
            } else {
                struct stat st
                {
                };
                readTail(slot, fstat(slot.fd, &st) == 0 ? st.st_size : -1);
            }
            break;
        case Stat:
            readTail(slot, result == 0 ? static_cast<long long>(slot.stx.stx_size) : -1);
            break;
        case Read:
            m_read += result == kWindow;
            break;
        default:
            break;
        }
        if (slot.pending == 0) {
            --m_busy;
            startFile(slot);
        }
    }

    const bool m_statInRing;
    std::vector<Slot> m_slots;
    io_uring m_ring{};
    bool m_ready = false;
    std::string m_error;
    int m_folder = -1;
    const std::vector<std::string> *m_names = nullptr;
    std::size_t m_next = 0;
    std::size_t m_read = 0;
    std::size_t m_busy = 0;
};

#endif

enum class Mode { Warm, Cold, Latency };

enum class Kind { Pool, Adaptive, Uring, UringDefaultWorkers, UringFstat };

struct Approach
{
    Kind kind = Kind::Pool;
    unsigned n = 0; // threads, or files in flight
};

std::unique_ptr<Reader> makeReader(const Approach &approach)
{
    switch (approach.kind) {
    case Kind::Pool:
        return std::make_unique<Pool>(approach.n, false);
    case Kind::Adaptive:
        return std::make_unique<Pool>(approach.n, true);
#ifdef KELVARO_HAVE_URING
    case Kind::Uring:
        return std::make_unique<Ring>(approach.n, true, true);
    case Kind::UringDefaultWorkers:
        return std::make_unique<Ring>(approach.n, false, true);
    case Kind::UringFstat:
        return std::make_unique<Ring>(approach.n, true, false);
#else
    default:
        break;
#endif
    }
    return nullptr;
}

struct Time
{
    double wall = 0; // milliseconds
    double cpu = 0;  // milliseconds of user and system time, every thread of the process (io-wq's too)
};

double cpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

template <typename F> Time timed(F &&pass)
{
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = cpuNow();
    pass();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count(), cpuNow() - cpu};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The layer stays mounted from the first case that needs it to the end of the run: priming it takes a while.
std::unique_ptr<kelvaro::bench::LatencyMount> layer;

// The folder for `mode`, or empty after skipping the case.
std::string folderFor(benchmark::State &state, Mode mode)
{
    const std::string folder = kelvaro::bench::mp3Folder(kFiles);
    kelvaro::bench::warm(folder);
    if (mode == Mode::Cold) {
        if (const std::string why = kelvaro::bench::dropCaches(); !why.empty()) {
            state.SkipWithError(why.c_str());
            return {};
        }
    }
    if (mode != Mode::Latency)
        return folder;
    try {
        if (!layer)
            layer = std::make_unique<kelvaro::bench::LatencyMount>(folder, 1000);
        return layer->path();
    } catch (const std::runtime_error &error) {
        state.SkipWithError(error.what());
        return {};
    }
}

// The approach by turns with the floors (the one-thread floor left out through the layer, where it alone
// would take some 40 s a pass; cli_bench measures it there).
void measure(benchmark::State &state, Mode mode, Approach approach)
{
    const std::string folder = folderFor(state, mode);
    if (folder.empty())
        return;
    const std::unique_ptr<Reader> reader = makeReader(approach);
    if (!reader || !reader->unavailable().empty()) {
        state.SkipWithError(reader ? reader->unavailable().c_str() : "built without liburing");
        return;
    }
    const auto ours = [&] {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::size_t read = reader->readAll(fd, kelvaro::bench::regularFiles(fd));
        close(fd);
        return read;
    };
    std::vector<std::function<std::size_t()>> passes = {ours, [&] { return kelvaro::bench::floorFolder(folder, 64); }};
    if (mode != Mode::Latency)
        passes.emplace_back([&] { return kelvaro::bench::floorFolder(folder, 1); });
    std::vector<std::vector<double>> wall(passes.size());
    std::vector<std::vector<double>> cpu(passes.size());
    std::size_t first = 0;
    for (auto _ : state) {
        for (std::size_t turn = 0; turn < passes.size(); ++turn) {
            const std::size_t i = (first + turn) % passes.size();
            if (mode == Mode::Cold)
                (void)kelvaro::bench::dropCaches(); // it worked once above
            std::size_t read = 0;
            const Time t = timed([&] { read = passes[i](); });
            if (read != kFiles)
                state.SkipWithError("a pass did not read every file");
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
        }
        first = (first + 1) % passes.size();
    }
    state.counters["ms"] = median(wall[0]);
    state.counters["cpu_ms"] = median(cpu[0]);
    state.counters["floor64_ms"] = median(wall[1]);
    state.counters["ratio64"] = median(wall[0]) / median(wall[1]);
    if (passes.size() > 2) {
        state.counters["floor_ms"] = median(wall[2]);
        state.counters["floor_cpu_ms"] = median(cpu[2]);
        state.counters["ratio"] = median(wall[0]) / median(wall[2]);
        state.counters["cpu_ratio"] = median(cpu[0]) / median(cpu[2]);
    }
    if (approach.kind == Kind::Adaptive)
        state.counters["widened"] = double(reader->widened()) / double(wall[0].size());
}

std::string uringState()
{
#ifdef KELVARO_HAVE_URING
    io_uring ring{};
    const int result = io_uring_queue_init(8, &ring, 0);
    if (result < 0)
        return std::string("refused: io_uring_queue_init gave ") + std::strerror(-result);
    io_uring_queue_exit(&ring);
    return "available";
#else
    return "not built (liburing-dev missing)";
#endif
}

void registerAll()
{
    const struct
    {
        const char *name;
        Mode mode;
        int iterations;
    } modes[] = {{"Warm", Mode::Warm, 15}, {"Cold", Mode::Cold, 5}, {"Latency", Mode::Latency, 2}};
    const struct
    {
        const char *name;
        Kind kind;
        std::vector<unsigned> sizes;
    } kinds[] = {
        {"pool", Kind::Pool, {8, 16, 32, 64}},     {"adaptive", Kind::Adaptive, {16, 64}},
        {"uring", Kind::Uring, {16, 32, 64, 128}}, {"uring_default_workers", Kind::UringDefaultWorkers, {64}},
        {"uring_fstat", Kind::UringFstat, {64}},
    };
    for (const auto &mode : modes) {
        for (const auto &kind : kinds) {
            // Through the layer each fstat is a round trip that stops the ring's only thread.
            if (mode.mode == Mode::Latency && kind.kind == Kind::UringFstat)
                continue;
            for (const unsigned n : kind.sizes) {
                const std::string name = std::string(mode.name) + "/" + kind.name + "/" + std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), measure, mode.mode, Approach{kind.kind, n})
                    ->Iterations(mode.iterations)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("io_uring", uringState());
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    layer.reset();
    return 0;
}
