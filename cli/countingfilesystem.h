// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_COUNTINGFILESYSTEM_H
#define KELVARO_CLI_COUNTINGFILESYSTEM_H

#include "engine/filesystem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::cli {

struct Environment;

// A folder's file system that counts the files it opens, for the progress line.
class CountingFileSystem final : public engine::FileSystem
{
public:
    CountingFileSystem(std::unique_ptr<engine::FileSystem> real, std::atomic<std::size_t> &opened);

    engine::ListStatus listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out) override;
    std::optional<std::int64_t> fileSize(const std::string &path) override;
    std::optional<engine::FileState> fileState(const std::string &path) override;
    bool open(const std::string &path) override;
    int openError() const override;
    std::optional<std::int64_t> openSize() override;
    std::optional<engine::FileState> openState() override;
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override;
    bool close() override;
    engine::MoveResult move(const std::string &from, const std::string &to) override;
    std::int64_t nowNs() override;

private:
    std::unique_ptr<engine::FileSystem> m_real;
    std::atomic<std::size_t> &m_opened;
};

// The file system of one folder of the run: the environment's, or else the real one, counting into
// `opened`. Every file system of kelvaro-cli is made here.
std::unique_ptr<engine::FileSystem> folderFileSystem(const Environment &env, const std::string &folder,
                                                     std::atomic<std::size_t> &opened);

} // namespace kelvaro::cli

#endif
