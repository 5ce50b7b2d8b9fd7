// SPDX-License-Identifier: MIT
// kelvaro-cli as a whole process, against the least any tool must do on the same files, measured by turns
// in the same run: the floor runs in this process, on one thread.
#include "bench/fixture.h"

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

using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
namespace fs = std::filesystem;

constexpr off_t kWindow = 201;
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

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallNow()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ms(const timeval &t)
{
    return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// Runs kelvaro-cli with `args`, everything it prints going to /dev/null, and returns its time.
Time runCli(const std::vector<std::string> &args)
{
    // KELVARO_BENCH_CLI times another build instead, against the same floor: a before-and-after in one sitting.
    static const char *const other = std::getenv("KELVARO_BENCH_CLI");
    std::vector<std::string> all{other && *other ? other : KELVARO_CLI_PATH};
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

// Opens, stats, reads the last 201 bytes of and closes `path`; true when the window was read in full.
bool readWindow(const std::string &path)
{
    std::array<char, kWindow> window{};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    const bool read = fstat(fd, &st) == 0 && st.st_size >= kWindow &&
                      pread(fd, window.data(), window.size(), st.st_size - kWindow) == kWindow;
    close(fd);
    return read;
}

// The plain-read floor of one folder: list it, then read each file's window.
std::size_t readFolder(const std::string &folder)
{
    std::size_t read = 0;
    for (const std::string &name : namesIn(folder, DT_REG))
        read += readWindow(folder + "/" + name);
    return read;
}

// The rename floor: one read and one renameat2 per file, to a name of the same length.
std::size_t readAndRename(const std::string &folder)
{
    std::size_t moved = 0;
    for (const std::string &name : namesIn(folder, DT_REG)) {
        const std::string from = folder + "/" + name;
        readWindow(from);
        moved += renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, (from + ".x").c_str(), RENAME_NOREPLACE) == 0;
    }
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

// The tree's floor on one thread: list every folder of the tree, read each song's window.
std::size_t readTree(const std::string &root)
{
    std::size_t read = 0;
    for (const std::string &artist : namesIn(root, DT_DIR))
        for (const std::string &album : namesIn(root + "/" + artist, DT_DIR))
            read += readFolder(root + "/" + artist + "/" + album);
    return read;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Times `floor` and `cli` by turns, in alternating order, so that a busy neighbour or a cooling cache
// weighs on both alike; `between` runs untimed before each of them. Reports the medians and their ratios.
template <typename Floor, typename Cli, typename Between>
void paired(benchmark::State &state, Floor &&floor, Cli &&cli, Between &&between)
{
    std::vector<double> floorWall, floorCpu, cliWall, cliCpu;
    bool floorFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            between();
            if ((turn == 0) == floorFirst) {
                const Time t = timed(floor);
                floorWall.push_back(t.wall);
                floorCpu.push_back(t.cpu);
            } else {
                const Time t = cli();
                cliWall.push_back(t.wall);
                cliCpu.push_back(t.cpu);
            }
        }
        floorFirst = !floorFirst;
    }
    state.counters["floor_ms"] = median(floorWall);
    state.counters["cli_ms"] = median(cliWall);
    state.counters["ratio"] = median(cliWall) / median(floorWall);
    state.counters["floor_cpu_ms"] = median(floorCpu);
    state.counters["cli_cpu_ms"] = median(cliCpu);
    state.counters["cpu_ratio"] = median(cliCpu) / median(floorCpu);
}

void Preview(benchmark::State &state)
{
    const std::string folder = mp3Folder(kFiles);
    warm(folder);
    paired(
        state, [&] { benchmark::DoNotOptimize(readFolder(folder)); }, [&] { return runCli({folder}); }, [] {});
}

void RenameYes(benchmark::State &state)
{
    const std::string folder = renameFolder();
    const std::map<ino_t, std::string> original = namesByInode(folder);
    warm(folder);
    paired(
        state, [&] { benchmark::DoNotOptimize(readAndRename(folder)); },
        [&] {
            return runCli({"--rename", "--yes", folder});
        },
        [&] {
            putBack(folder, original);
            std::this_thread::sleep_for(kSettle);
        });
    putBack(folder, original);
}

void Tree(benchmark::State &state)
{
    std::string root;
    for (const std::string &album : albumTree(root))
        warm(album);
    paired(
        state, [&] { benchmark::DoNotOptimize(readTree(root)); },
        [&] {
            return runCli({"--recursive", root});
        },
        [] {});
}

// What starting the process costs, for reading the figures above: kelvaro-cli --help reads no folder.
void Startup(benchmark::State &state)
{
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const Time t = runCli({"--help"});
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    state.counters["cli_ms"] = median(wall);
    state.counters["cli_cpu_ms"] = median(cpu);
}

BENCHMARK(Startup)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Preview)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenameYes)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tree)->Iterations(31)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
