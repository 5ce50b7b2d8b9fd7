// SPDX-License-Identifier: MIT
// The scan with its preview, against the least any tool must do on the same files: list the folder,
// then open each file, stat it, read its last 201 bytes and close it.
#include "bench/fixture.h"
#include "engine/filesystem.h"
#include "engine/gbk.h"
#include "engine/id3v1title.h"
#include "engine/id3v2title.h"
#include "engine/journalstore.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/titlecache.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using kelvaro::bench::big5Folder;
using kelvaro::bench::id3v2Folder;
using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
using kelvaro::bench::warmSession;
namespace engine = kelvaro::engine;

// The preview's threads, as the window sizes them.
const unsigned kThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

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
        engine::scan(session, fs, kThreads);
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
    engine::scan(session, fs, kThreads);
    for (auto _ : state) {
        engine::preview(session, fs, kThreads);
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Both passes by turns on the same folder, in alternating order, so that a busy neighbour or a drifting
// clock weighs on both alike. The ratios are the figures to judge the engine by; cpu_ratio leaves out
// the time spent waiting for a core on a shared machine. Each scan starts from a new session, so no
// title is remembered from an earlier one: this is the first look at a folder.
void Paired(benchmark::State &state)
{
    const engine::Session warmed = warmSession(static_cast<std::size_t>(state.range(0)));
    engine::PosixFileSystem fs;
    Stamp floorTime;
    Stamp engineTime;
    bool floorFirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const Stamp start = Stamp::now();
            if ((pass == 0) == floorFirst) {
                benchmark::DoNotOptimize(floorPass(warmed.workPath));
                floorTime += Stamp::now() - start;
            } else {
                engine::Session session;
                session.workPath = warmed.workPath;
                engine::scan(session, fs, kThreads);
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

// The preview under each reading of the tags' code page by turns, on one table that keeps no title, so that every
// file is read each time: auto_ratio and big5_ratio are their median wall times over that of "gbk". Arg 0: the GBK
// folder of the other cases; 1: a folder of Big5 tags.
void PreviewEncodings(benchmark::State &state)
{
    const std::string folder = state.range(0) == 0 ? mp3Folder(10000) : big5Folder(10000);
    warm(folder);
    engine::PosixFileSystem fs;
    engine::Session session;
    session.workPath = folder;
    session.rememberTitles = false;
    engine::scan(session, fs, kThreads);
    constexpr std::array<engine::TagEncoding, 3> kSettings = {engine::TagEncoding::Gbk, engine::TagEncoding::Auto,
                                                              engine::TagEncoding::Big5};
    std::array<std::vector<double>, 3> wall;
    std::size_t first = 0;
    for (auto _ : state) {
        for (std::size_t turn = 0; turn < kSettings.size(); ++turn) {
            const std::size_t i = (first + turn) % kSettings.size();
            session.encoding = kSettings[i];
            const Stamp start = Stamp::now();
            engine::preview(session, fs, kThreads);
            wall[i].push_back((Stamp::now() - start).wall);
            benchmark::DoNotOptimize(session.table.List2.data());
        }
        first = (first + 1) % kSettings.size();
    }
    state.counters["gbk_ms"] = median(wall[0]);
    state.counters["auto_ratio"] = median(wall[1]) / median(wall[0]);
    state.counters["big5_ratio"] = median(wall[2]) / median(wall[0]);
}

// The window's preview after a click, on a table whose files have not changed, by turns with a preview
// that remembers nothing (the first one after a start-up).
void RepeatedPreview(benchmark::State &state)
{
    engine::Session session = warmSession(static_cast<std::size_t>(state.range(0)));
    engine::PosixFileSystem fs;
    engine::scan(session, fs, kThreads);
    Stamp firstTime;
    Stamp repeatedTime;
    for (auto _ : state) {
        engine::TitleCache remembered = session.titles;
        Stamp start = Stamp::now();
        session.titles = {};
        engine::preview(session, fs, kThreads);
        firstTime += Stamp::now() - start;
        session.titles = std::move(remembered);
        start = Stamp::now();
        engine::preview(session, fs, kThreads);
        repeatedTime += Stamp::now() - start;
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    if (session.titles.size() != session.table.rowCount())
        state.SkipWithError("not every title was remembered");
    state.counters["first_ms"] = benchmark::Counter(firstTime.wall, benchmark::Counter::kAvgIterations);
    state.counters["repeated_ms"] = benchmark::Counter(repeatedTime.wall, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = repeatedTime.wall / firstTime.wall;
}

// Every file's title read through the seam as a preview looks one up, with nothing else a preview does: the
// ID3v1 title alone, or the ID3v2 title first (its Latin-1 bytes decoded as GBK) and the ID3v1 title where
// there is none. Returns the number of titles found.
std::size_t titlePass(engine::FileSystem &fs, const std::string &folder, bool id3v2First)
{
    const engine::SysResult<engine::Folder> opened = fs.openFolder(folder);
    engine::Listing listing;
    if (!opened || !fs.list(*opened, listing))
        return 0;
    std::size_t found = 0;
    std::string title;
    for (const std::string &name : listing.files) {
        engine::ReadSlot slot(fs);
        const engine::SysResult<engine::FileState> state = slot.open(*opened, name);
        if (!state)
            continue;
        title.clear();
        if (id3v2First) {
            const auto tagged = engine::readId3v2Title(slot, state->size);
            if (tagged && *tagged)
                title = (*tagged)->encoding == engine::Id3v2Title::Encoding::Latin1
                            ? engine::decodeGbk((*tagged)->bytes)
                            : (*tagged)->bytes;
        }
        if (title.empty()) {
            if (const engine::SysResult<engine::SongTitle> v1 = engine::readId3v1Title(slot, state->size))
                title = v1->text;
        }
        const bool closed = bool(slot.close());
        found += closed && !title.empty();
    }
    return found;
}

// On files with both tags, or (id3v1_only) on files with only an ID3v1 tag, which then are read twice: by turns
// as in Paired, the floor, the scan as it stands (ID3v1 titles only), and the two title passes. What reading
// ID3v2 first adds is the difference of the two title passes, so a preview that reads it is estimated as the
// scan plus that difference.
void Id3v2Titles(benchmark::State &state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string folder = state.range(1) ? mp3Folder(count) : id3v2Folder(count);
    warm(folder);
    engine::PosixFileSystem fs;
    Stamp times[4];
    int turn = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 4; ++pass) {
            const int which = (pass + turn) % 4;
            const Stamp start = Stamp::now();
            if (which == 0) {
                benchmark::DoNotOptimize(floorPass(folder));
            } else if (which == 1) {
                engine::Session session;
                session.workPath = folder;
                engine::scan(session, fs, kThreads);
                benchmark::DoNotOptimize(session.table.List2.data());
            } else if (titlePass(fs, folder, which == 3) != count) {
                state.SkipWithError("a title was not found");
            }
            times[which] += Stamp::now() - start;
        }
        ++turn;
    }
    const Stamp &floor = times[0];
    state.counters["floor_ms"] = benchmark::Counter(floor.wall, benchmark::Counter::kAvgIterations);
    state.counters["scan_ratio"] = times[1].wall / floor.wall;
    state.counters["id3v1_ratio"] = times[2].wall / floor.wall;
    state.counters["id3v2_first_ratio"] = times[3].wall / floor.wall;
    state.counters["id3v2_share"] = (times[3].wall - times[2].wall) / floor.wall;
    state.counters["preview_estimate"] = (times[1].wall + times[3].wall - times[2].wall) / floor.wall;
    state.counters["preview_estimate_cpu"] = (times[1].cpu + times[3].cpu - times[2].cpu) / floor.cpu;
}

// Bytes the program has taken from the allocator and not given back.
std::size_t allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What a table and its remembered titles hold in memory once scanned, per folder size.
void TableMemory(benchmark::State &state)
{
    const std::string folder = warmSession(static_cast<std::size_t>(state.range(0))).workPath;
    engine::PosixFileSystem fs;
    double grown = 0;
    for (auto _ : state) {
        const std::size_t before = allocatedBytes();
        engine::Session session;
        session.workPath = folder;
        engine::scan(session, fs, kThreads);
        grown = double(allocatedBytes() - std::min(before, allocatedBytes()));
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    state.counters["heap_mb"] = grown / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = grown / double(state.range(0));
}

// Says yes to the pass and keeps its summary to itself.
// Puts back the names a pass gave, so the next turn starts from the same folder.
void renameBack(const std::string &folder, const engine::RenameOutcome &outcome)
{
    for (const engine::RowOutcome &row : outcome.rows)
        if (row.status == engine::RowStatus::Renamed)
            std::filesystem::rename(folder + "/" + row.newName, folder + "/" + row.oldName);
}

// The rename pass with its journal, by turns with the same pass without one, each after the preview the
// window shows and on files old enough to be trusted: the journal's own cost. The time of a pass that moves
// ten thousand files wanders by a tenth from one pass to the next, so the figures are medians of many.
void RenameJournal(benchmark::State &state)
{
    const std::string folder = warmSession(static_cast<std::size_t>(state.range(0))).workPath;
    const std::string store = std::string(KELVARO_BENCH_DATA_DIR) + "/journals";
    std::filesystem::remove_all(store);
    engine::JournalStore journal(store);
    engine::PosixFileSystem fs;
    std::vector<double> withWall, withCpu, withoutWall, withoutCpu;
    bool journalFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            state.PauseTiming();
            const bool journalled = (turn == 0) == journalFirst;
            std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // renamed back files are young
            engine::Session session;
            session.workPath = folder;
            engine::scan(session, fs, kThreads);
            state.ResumeTiming();
            const Stamp start = Stamp::now();
            // As the window runs it once OK is pressed: the pass, then the scan that shows the folder anew.
            engine::RenamePlan plan = engine::planRename(session, fs, journalled ? &journal : nullptr);
            const engine::RenameOutcome outcome = engine::runRename(session, fs, plan, {.pid = 1});
            engine::scan(session, fs, kThreads);
            const Stamp took = Stamp::now() - start;
            (journalled ? withWall : withoutWall).push_back(took.wall);
            (journalled ? withCpu : withoutCpu).push_back(took.cpu);
            state.PauseTiming();
            if (outcome.renamed == 0)
                state.SkipWithError("the pass renamed nothing");
            renameBack(folder, outcome);
            state.ResumeTiming();
        }
        journalFirst = !journalFirst;
    }
    state.counters["with_ms"] = median(withWall);
    state.counters["without_ms"] = median(withoutWall);
    state.counters["ratio"] = median(withWall) / median(withoutWall);
    state.counters["cpu_ratio"] = median(withCpu) / median(withoutCpu);
}

BENCHMARK(Floor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScanPreview)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Paired)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenameJournal)->Arg(10000)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewEncodings)->Arg(0)->Arg(1)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RepeatedPreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Id3v2Titles)
    ->ArgNames({"files", "id3v1_only"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(TableMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
