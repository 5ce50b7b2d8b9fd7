// SPDX-License-Identifier: MIT
// The scan with its preview, against the least any tool must do on the same files: list the folder,
// then open each file, stat it, read its last 201 bytes and close it.
#include "bench/fixture.h"
#include "engine/batch.h"
#include "engine/filesystem.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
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
    const std::string folder = mp3Folder(static_cast<std::size_t>(state.range(0)));
    warm(folder);
    engine::PosixFileSystem fs;
    engine::Session session;
    session.workPath = folder;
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
    const std::string folder = mp3Folder(static_cast<std::size_t>(state.range(0)));
    warm(folder);
    engine::PosixFileSystem fs;
    engine::Session session;
    session.workPath = folder;
    engine::scan(session, fs);
    for (auto _ : state) {
        engine::preview(session, fs);
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScanPreview)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, followed by each benchmark's median time over its repetitions set against the
// floor's on the same number of files.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.args][run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %-12s %12s %12s %8s\n", "files", "benchmark", "median (ms)", "floor (ms)", "ratio");
        for (auto &[files, byName] : m_times) {
            const auto floor = byName.find("Floor");
            if (floor == byName.end())
                continue;
            const double floorTime = median(floor->second);
            for (auto &[name, times] : byName)
                if (name != "Floor")
                    std::printf("%-8s %-12s %12.3f %12.3f %8.2f\n", files.c_str(), name.c_str(), median(times),
                                floorTime, median(times) / floorTime);
        }
        std::fflush(stdout);
    }

private:
    static double median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
