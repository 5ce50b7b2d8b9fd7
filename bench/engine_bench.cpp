// SPDX-License-Identifier: MIT
// The scan with its preview, against the least any tool must do on the same files: list the folder,
// then open each file, stat it, read its last 201 bytes and close it.
#include "bench/fixture.h"
#include "engine/batch.h"
#include "engine/filesystem.h"
#include "engine/session.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
using kelvaro::bench::warmSession;
namespace engine = kelvaro::engine;

constexpr off_t kWindow = 201;

// Returns the number of files whose window was read in full, so that nothing can be optimised away.
std::size_t floorPass(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_type == DT_REG)
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::array<char, kWindow> window{};
    std::string path = folder + "/";
    const std::size_t prefix = path.size();
    std::size_t read = 0;
    for (const std::string &name : names) {
        path.resize(prefix);
        path += name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (fstat(fd, &st) == 0 && st.st_size >= kWindow &&
            pread(fd, window.data(), window.size(), st.st_size - kWindow) == kWindow)
            ++read;
        close(fd);
    }
    return read;
}

void Floor(benchmark::State &state)
{
    const std::string folder = mp3Folder(static_cast<std::size_t>(state.range(0)));
    warm(folder);
    for (auto _ : state)
        benchmark::DoNotOptimize(floorPass(folder));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ScanPreview(benchmark::State &state)
{
    engine::Session session = warmSession(static_cast<std::size_t>(state.range(0)));
    engine::PosixFileSystem fs;
    for (auto _ : state) {
        engine::scan(session, fs);
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    if (session.table.List2.size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the scan did not list every file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The preview alone, on a table scanned beforehand: shows how the time splits between the two.
void PreviewOnly(benchmark::State &state)
{
    engine::Session session = warmSession(static_cast<std::size_t>(state.range(0)));
    engine::PosixFileSystem fs;
    engine::scan(session, fs);
    for (auto _ : state) {
        engine::preview(session, fs);
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Milliseconds of wall clock and of this thread's CPU (user and system) since some fixed point.
struct Stamp
{
    double wall = 0;
    double cpu = 0;

    static Stamp now()
    {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {std::chrono::duration<double, std::milli>(wall).count(), cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6};
    }
    Stamp operator-(const Stamp &o) const { return {wall - o.wall, cpu - o.cpu}; }
    Stamp &operator+=(const Stamp &o)
    {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

// Both passes by turns on the same folder, in alternating order, so that a busy neighbour or a drifting
// clock weighs on both alike. The ratios are the figures to judge the engine by; cpu_ratio leaves out
// the time spent waiting for a core on a shared machine.
void Paired(benchmark::State &state)
{
    engine::Session session = warmSession(static_cast<std::size_t>(state.range(0)));
    engine::PosixFileSystem fs;
    Stamp floorTime;
    Stamp engineTime;
    bool floorFirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const Stamp start = Stamp::now();
            if ((pass == 0) == floorFirst) {
                benchmark::DoNotOptimize(floorPass(session.workPath));
                floorTime += Stamp::now() - start;
            } else {
                engine::scan(session, fs);
                benchmark::DoNotOptimize(session.table.List2.data());
                engineTime += Stamp::now() - start;
            }
        }
        floorFirst = !floorFirst;
    }
    state.counters["floor_ms"] = benchmark::Counter(floorTime.wall, benchmark::Counter::kAvgIterations);
    state.counters["engine_ms"] = benchmark::Counter(engineTime.wall, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = engineTime.wall / floorTime.wall;
    state.counters["cpu_ratio"] = engineTime.cpu / floorTime.cpu;
}

BENCHMARK(Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScanPreview)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Paired)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
