// SPDX-License-Identifier: MIT
// What the command-line tests share: running kelvaro-cli in-process, and a file system to inject into it.
#ifndef KELVARO_TESTS_CLI_CLITESTING_H
#define KELVARO_TESTS_CLI_CLITESTING_H

#include "cli/cli.h"
#include "engine/filesystem.h"
#include "engine/posixcalls.h"
#include "engine/posixfs.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace kelvaro::testing {

using nlohmann::json;

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

inline Result runCli(const std::vector<std::string> &args, const std::string &input = {}, bool interactive = false,
                     const std::function<void(kelvaro::cli::Environment &)> &setUp = {})
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    kelvaro::cli::Environment env(in, out, err);
    env.stdinIsTerminal = interactive;
    env.processors = 2;
    // The journals of its passes go to a folder of the test's own, never to the user's.
    const TempDir journals;
    env.journalRoot = journals.path();
    if (setUp)
        setUp(env);
    Result result;
    result.status = kelvaro::cli::run(args, env);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline std::string tagged(const std::string &utf8Title, char pad = '\0')
{
    return mp3WithTag(titleField(gbk(utf8Title), pad));
}

inline std::vector<json> jsonLines(const std::string &text)
{
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

inline json row(const std::string &name, const std::string &preview)
{
    return json{{"name", name}, {"preview", preview}};
}

inline bool isOneLine(const std::string &text)
{
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

using kelvaro::engine::FileState;
using kelvaro::engine::Folder;
using kelvaro::engine::ForwardingFileSystem;
using kelvaro::engine::Listing;
using kelvaro::engine::MoveResult;
using kelvaro::engine::PosixCalls;
using kelvaro::engine::PosixFileSystem;
using kelvaro::engine::SysResult;
using kelvaro::engine::SysStatus;

inline bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

inline std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

inline std::string makeFolder(const TempDir &dir, const std::string &relative)
{
    const std::string path = dir.file(relative);
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

inline void writeIn(const std::string &folder, const std::string &name, const std::string &bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

inline std::vector<std::string> namesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string unhex(const std::string &digits)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// The system's calls where openat2 answers `error` (ENOSYS from an older kernel, EPERM from a sandbox), or the
// real ones for 0: every way below a FOLDER is then taken a step at a time.
inline PosixCalls callsWithOpenat2(int error)
{
    PosixCalls calls = PosixCalls::system();
    if (error != 0)
        calls.openat2 = [error](int, const char *, open_how *, std::size_t) {
            errno = error;
            return -1;
        };
    return calls;
}

// The real file system with what a test needs to inject around it.
class TestFileSystem final : public ForwardingFileSystem
{
public:
    explicit TestFileSystem(PosixCalls calls = PosixCalls::system())
        : ForwardingFileSystem(std::make_unique<PosixFileSystem>(std::move(calls)))
    {
    }

    bool unreadable = false;      // the folder cannot be opened at all
    std::string unreadableFile{}; // opening this file fails with EIO
    bool listingCut = false;      // every listing fails once it has handed out all it has
    std::function<void()> afterList;
    std::chrono::milliseconds listDelay{0};
    // Files just written have new times, which the title cache rightly distrusts; an offset makes them old.
    std::int64_t clockOffsetNs = 0;
    std::shared_ptr<std::vector<std::string>> events; // "open NAME" and "move NAME", in order of the calls

    SysResult<Folder> openFolder(const std::string &path) override
    {
        if (unreadable)
            return SysStatus::failure(EACCES);
        return inner().openFolder(path);
    }
    SysResult<Folder> openSubfolder(const Folder &parent, const std::string &name) override
    {
        if (unreadable)
            return SysStatus::failure(EACCES);
        return inner().openSubfolder(parent, name);
    }
    SysStatus list(const Folder &folder, Listing &out) override
    {
        std::this_thread::sleep_for(listDelay);
        const SysStatus status = inner().list(folder, out);
        if (afterList)
            afterList();
        return listingCut ? SysStatus::failure(EIO) : status;
    }
    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override
    {
        if (events) {
            const std::lock_guard lock(m_eventsMutex);
            events->push_back("open " + name);
        }
        if (name == unreadableFile)
            return SysStatus::failure(EIO);
        return inner().open(slot, folder, name);
    }
    MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                    const std::string &privateName) override
    {
        if (events) {
            const std::lock_guard lock(m_eventsMutex);
            events->push_back("move " + from);
        }
        return inner().move(folder, from, to, privateName);
    }
    std::int64_t nowNs() override { return inner().nowNs() + clockOffsetNs; }

private:
    std::mutex m_eventsMutex; // a preview opens files on several threads
};

// readdir that fails with EIO once it has handed out `mp3Entries` MP3 names.
inline PosixCalls listingFailingAfter(int mp3Entries)
{
    PosixCalls calls = PosixCalls::system();
    auto handedOut = std::make_shared<int>(0);
    calls.readdir = [handedOut, mp3Entries](DIR *dir) -> dirent * {
        if (*handedOut >= mp3Entries) {
            errno = EIO;
            return nullptr;
        }
        dirent *entry = ::readdir(dir);
        if (entry && endsWith(entry->d_name, ".mp3"))
            ++*handedOut;
        return entry;
    };
    return calls;
}

} // namespace kelvaro::testing

#endif
