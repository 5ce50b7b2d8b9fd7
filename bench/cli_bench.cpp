// SPDX-License-Identifier: MIT
// kelvaro-cli as a whole process, against the least any tool must do on the same files, measured by turns
// in the same run: warm, with the page cache dropped, and through a network share's latency. The floors run in
// this process, on one thread and on 64; an earlier build named by KELVARO_BENCH_BEFORE takes its turn beside.
#include "bench/device.h"
#include "bench/fixture.h"
#include "bench/floor.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using kelvaro::bench::floorFolder;
using kelvaro::bench::floorTree;
using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
namespace fs = std::filesystem;

constexpr std::size_t kFiles = 10000;
constexpr std::size_t kArtists = 20;
constexpr std::size_t kAlbums = 20; // per artist: 400 album folders
constexpr std::size_t kSongs = 25;  // per album
// The title cache trusts a file only when its times are clearly older than the read (two seconds):
// a rename, even the one that puts a file back, renews its change time.
constexpr auto kSettle = std::chrono::milliseconds(2100);

struct Time
{
    double wall = 0; // milliseconds
    double cpu = 0;  // milliseconds of user and system time
};

double wallNow()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ms(const timeval &t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// User and system time of every thread of this process, the floors' helpers included.
double cpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The kelvaro-cli to time: KELVARO_BENCH_CLI times another build instead, against the same floor.
std::string cliPath()
{
    const char *const other = std::getenv("KELVARO_BENCH_CLI");
    return other && *other ? other : KELVARO_CLI_PATH;
}

// KELVARO_BENCH_BEFORE names an earlier build, timed by turns beside the first in the same runs: a before and
// after in one sitting, on the same neighbours. Empty when unset.
std::string beforePath()
{
    const char *const before = std::getenv("KELVARO_BENCH_BEFORE");
    return before ? before : "";
}

// Runs `program` with `args`, everything it prints going to /dev/null, and returns its time.
Time runProgram(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = wallNow();
    pid_t pid = 0;
    // The journals of its renames go beside the generated folders, never to the user's own state folder.
    static const std::string stateHome = "XDG_STATE_HOME=" + std::string(KELVARO_BENCH_DATA_DIR) + "/state";
    std::vector<char *> env;
    for (char **variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("XDG_STATE_HOME=", 0) != 0)
            env.push_back(*variable);
    env.push_back(const_cast<char *>(stateHome.c_str()));
    env.push_back(nullptr);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start kelvaro-cli");
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double wall = wallNow() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error("kelvaro-cli failed");
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

Time runCli(const std::vector<std::string> &args)
{
    static const std::string program = cliPath();
    return runProgram(program, args);
}

template <typename F> Time timed(F &&pass)
{
    const double wall = wallNow();
    const double cpu = cpuNow();
    pass();
    return {wallNow() - wall, cpuNow() - cpu};
}

std::vector<std::string> namesIn(const std::string &folder, unsigned char type)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_type == type && entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The rename floor: one read and one renameat2 per file, to a name of the same length.
std::size_t readAndRename(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t moved = 0;
    for (const std::string &name : namesIn(folder, DT_REG)) {
        kelvaro::bench::readWindow(fd, name.c_str());
        moved += renameat2(fd, name.c_str(), fd, (name + ".x").c_str(), RENAME_NOREPLACE) == 0;
    }
    close(fd);
    return moved;
}

ino_t inodeOf(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each file of `folder` by its inode, to put it back under that name.
std::map<ino_t, std::string> namesByInode(const std::string &folder)
{
    std::map<ino_t, std::string> names;
    for (const std::string &name : namesIn(folder, DT_REG))
        names.emplace(inodeOf(folder + "/" + name), name);
    return names;
}

void putBack(const std::string &folder, const std::map<ino_t, std::string> &original)
{
    for (const std::string &name : namesIn(folder, DT_REG)) {
        const std::string from = folder + "/" + name;
        const auto found = original.find(inodeOf(from));
        if (found == original.end())
            throw std::runtime_error("a file that was not there: " + from);
        if (found->second == name)
            continue;
        const std::string to = folder + "/" + found->second;
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
            throw std::runtime_error("cannot put back " + to);
    }
}

// A copy of the 10,000-file folder that the rename benchmark may rename; rebuilt unless it holds
// exactly the original names.
std::string renameFolder()
{
    const std::string source = mp3Folder(kFiles);
    const std::string folder = std::string(KELVARO_BENCH_DATA_DIR) + "/cli-rename-" + std::to_string(kFiles);
    std::vector<std::string> want = namesIn(source, DT_REG);
    std::vector<std::string> have = namesIn(folder, DT_REG);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    if (have == want)
        return folder;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string &name : want)
        fs::copy_file(source + "/" + name, folder + "/" + name);
    return folder;
}

// 20 artists of 20 albums of 25 songs, taken from the generated 10,000 files. Returns the album folders.
std::vector<std::string> albumTree(std::string &root)
{
    const std::string source = mp3Folder(kArtists * kAlbums * kSongs);
    root = std::string(KELVARO_BENCH_DATA_DIR) + "/cli-tree";
    const std::string mark = root + ".complete";
    std::vector<std::string> songs = namesIn(source, DT_REG);
    std::sort(songs.begin(), songs.end());
    const bool built = fs::exists(mark);
    if (!built) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    std::vector<std::string> albums;
    std::size_t song = 0;
    for (std::size_t a = 1; a <= kArtists; ++a) {
        for (std::size_t b = 1; b <= kAlbums; ++b) {
            const std::string album = root + "/artist" + std::to_string(a) + "/album" + std::to_string(b);
            albums.push_back(album);
            if (built) {
                song += kSongs;
                continue;
            }
            fs::create_directories(album);
            for (std::size_t k = 1; k <= kSongs; ++k, ++song)
                fs::copy_file(source + "/" + songs[song], album + "/" + std::to_string(k) + ".mp3");
        }
    }
    if (!built)
        std::ofstream(mark) << "built\n";
    return albums;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A pass to time: its name in the counters, and how it runs.
struct Pass
{
    std::string name;
    std::function<Time()> run;
};

// Times `passes` by turns, each turn starting with the next one, so that a busy neighbour or a cooling cache
// weighs on all alike; `between` runs untimed before each pass. Returns each pass's median times and reports
// them as NAME_ms and NAME_cpu_ms.
std::vector<Time> byTurns(benchmark::State &state, const std::vector<Pass> &passes,
                          const std::function<void()> &between)
{
    std::vector<std::vector<double>> wall(passes.size());
    std::vector<std::vector<double>> cpu(passes.size());
    std::size_t first = 0;
    for (auto _ : state) {
        for (std::size_t turn = 0; turn < passes.size(); ++turn) {
            const std::size_t i = (first + turn) % passes.size();
            between();
            const Time t = passes[i].run();
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
        }
        first = (first + 1) % passes.size();
    }
    std::vector<Time> medians;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        medians.push_back({median(wall[i]), median(cpu[i])});
        state.counters[passes[i].name + "_ms"] = medians.back().wall;
        state.counters[passes[i].name + "_cpu_ms"] = medians.back().cpu;
    }
    return medians;
}

// kelvaro-cli with `args` by turns with the two floors of the same work: `floor(1)` on one thread and
// `floor(64)`, the same calls from 64 threads. ratio and ratio64 are kelvaro-cli's wall time over theirs;
// cpu_ratio its CPU time (user and system, all threads) over the one-thread floor's. With KELVARO_BENCH_BEFORE
// the earlier build takes its turn too, and its ratios are reported as before_ratio, before_ratio64 and
// before_cpu_ratio.
void againstFloors(
    benchmark::State &state, const std::function<std::size_t(unsigned)> &floor, const std::vector<std::string> &args,
    const std::function<void()> &between = [] {})
{
    if (floor(64) != kFiles) {
        state.SkipWithError("the floor did not read every file");
        return;
    }
    const auto floorOn = [&](unsigned threads) {
        return [&floor, threads] { return timed([&] { benchmark::DoNotOptimize(floor(threads)); }); };
    };
    std::vector<Pass> passes = {{"floor", floorOn(1)}, {"floor64", floorOn(64)}, {"cli", [&] { return runCli(args); }}};
    const std::string before = beforePath();
    if (!before.empty())
        passes.push_back({"before", [&] { return runProgram(before, args); }});
    const std::vector<Time> t = byTurns(state, passes, between);
    if (state.error_occurred())
        return;
    for (std::size_t i = 2; i < t.size(); ++i) {
        const std::string prefix = i == 2 ? "" : passes[i].name + "_";
        state.counters[prefix + "ratio"] = t[i].wall / t[0].wall;
        state.counters[prefix + "ratio64"] = t[i].wall / t[1].wall;
        state.counters[prefix + "cpu_ratio"] = t[i].cpu / t[0].cpu;
    }
}

// Before each pass: the page cache dropped, then kelvaro-cli's own program and libraries read back in, so
// that only the folders are cold.
std::function<void()> coldStart(benchmark::State &state)
{
    if (const std::string why = kelvaro::bench::dropCaches(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return [] {};
    }
    return [] {
        if (const std::string why = kelvaro::bench::dropCaches(); !why.empty())
            throw std::runtime_error(why);
        runCli({"--help"});
    };
}

void Preview(benchmark::State &state)
{
    const std::string folder = mp3Folder(kFiles);
    warm(folder);
    againstFloors(state, [&](unsigned threads) { return floorFolder(folder, threads); }, {folder});
}

void PreviewCold(benchmark::State &state)
{
    const std::string folder = mp3Folder(kFiles);
    const std::function<void()> between = coldStart(state);
    if (!state.error_occurred())
        againstFloors(
            state, [&](unsigned threads) { return floorFolder(folder, threads); }, {folder}, between);
}

// Through latencyfs with 1 ms round trips: a library on a network share.
void PreviewLatency(benchmark::State &state)
{
    const std::string folder = mp3Folder(kFiles);
    warm(folder); // the share's server has the files in its own cache
    if (const std::string why = kelvaro::bench::LatencyMount::unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    try {
        const kelvaro::bench::LatencyMount layer(folder, 1000);
        againstFloors(state, [&](unsigned threads) { return floorFolder(layer.path(), threads); }, {layer.path()});
    } catch (const std::runtime_error &error) {
        state.SkipWithError(error.what());
    }
}

void RenameYes(benchmark::State &state)
{
    const std::string folder = renameFolder();
    const std::map<ino_t, std::string> original = namesByInode(folder);
    warm(folder);
    const std::vector<Time> t = byTurns(state,
                                        {{"floor", [&] { return timed([&] { readAndRename(folder); }); }},
                                         {"cli",
                                          [&] {
                                              return runCli({"--rename", "--yes", folder});
                                          }}},
                                        [&] {
                                            putBack(folder, original);
                                            std::this_thread::sleep_for(kSettle);
                                        });
    putBack(folder, original);
    state.counters["ratio"] = t[1].wall / t[0].wall;
    state.counters["cpu_ratio"] = t[1].cpu / t[0].cpu;
}

void Tree(benchmark::State &state)
{
    std::string root;
    for (const std::string &album : albumTree(root))
        warm(album);
    againstFloors(state, [&](unsigned threads) { return floorTree(root, threads); }, {"--recursive", root});
}

void TreeCold(benchmark::State &state)
{
    std::string root;
    albumTree(root);
    const std::function<void()> between = coldStart(state);
    if (!state.error_occurred())
        againstFloors(
            state, [&](unsigned threads) { return floorTree(root, threads); }, {"--recursive", root}, between);
}

// The tree through latencyfs with 1 ms round trips: a library of many albums on a network share, where every
// folder's way in and listing waits as its files do.
void TreeLatency(benchmark::State &state)
{
    std::string root;
    for (const std::string &album : albumTree(root))
        warm(album);
    if (const std::string why = kelvaro::bench::LatencyMount::unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    try {
        const kelvaro::bench::LatencyMount layer(root, 1000);
        againstFloors(state, [&](unsigned threads) { return floorTree(layer.path(), threads); },
                      {"--recursive", layer.path()});
    } catch (const std::runtime_error &error) {
        state.SkipWithError(error.what());
    }
}

// What starting the process costs, for reading the figures above: kelvaro-cli --help reads no folder.
void Startup(benchmark::State &state)
{
    byTurns(state, {{"cli", [] { return runCli({"--help"}); }}}, [] {});
}

BENCHMARK(Startup)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Preview)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewCold)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
// The one-thread floor alone takes some 40 s through the layer; the delays make the figures steady.
BENCHMARK(PreviewLatency)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tree)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TreeCold)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
// As PreviewLatency: some 50 s of the one-thread floor in each turn.
BENCHMARK(TreeLatency)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenameYes)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
