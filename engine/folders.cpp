// SPDX-License-Identifier: MIT
#include "engine/folders.h"

#include "engine/batch.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::engine {

namespace {

bool isFolderEntry(int dirFd, const dirent *entry, FolderLinks links)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type == DT_LNK && links == FolderLinks::Skip)
        return false;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    const int flags = links == FolderLinks::Follow ? 0 : AT_SYMLINK_NOFOLLOW;
    return fstatat(dirFd, entry->d_name, &st, flags) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

SubfolderListing listSubfolders(const std::string &folder, FolderLinks links)
{
    SubfolderListing listing;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            listing.complete = errno == 0;
            break;
        }
        if (entry->d_name[0] != '.' && isFolderEntry(fd, entry, links))
            listing.names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(listing.names.begin(), listing.names.end(),
              [](const std::string &a, const std::string &b) { return naturalLess(a, b); });
    return listing;
}

} // namespace kelvaro::engine
