// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_UNDOTESTING_H
#define KELVARO_TESTS_UNDOTESTING_H

#include "engine/posixcalls.h"
#include "engine/session.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelvaro::testing {

using engine::PosixCalls;
using engine::Session;

using Snapshot = std::map<std::string, std::string>; // name and contents

inline Snapshot snapshot(const TempDir &dir)
{
    Snapshot files;
    for (const std::string &name : dir.names())
        files[name] = readFile(dir.file(name));
    return files;
}

inline Session sessionOf(const TempDir &folder)
{
    Session session;
    session.workPath = folder.path();
    return session;
}

inline std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// The file system as NFS and some FUSE mounts behave: renameat2 knows no RENAME_NOREPLACE.
inline PosixCalls withoutNoReplace(PosixCalls calls = PosixCalls::system())
{
    const PosixCalls real = calls;
    calls.renameat2 = [real](int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
        if ((flags & RENAME_NOREPLACE) != 0) {
            errno = EINVAL;
            return -1;
        }
        return real.renameat2(fromDir, from, toDir, to, flags);
    };
    return calls;
}

// Where a child run is to die: right after the k-th successful call of one kind ("rename", "link", "write"),
// on a file system with or without RENAME_NOREPLACE.
struct KillPoint
{
    const char *what;
    bool noReplace;
    const char *call;
    int k;
};

// A child that dies right after its k-th successful call of one kind.
inline PosixCalls dyingAfter(PosixCalls calls, const char *which, int k)
{
    auto count = std::make_shared<int>(0);
    const std::string kind = which;
    const PosixCalls real = calls;
    if (kind == "rename")
        calls.renameat2 = [real, count, k](int a, const char *b, int c, const char *d, unsigned e) {
            const int done = real.renameat2(a, b, c, d, e);
            if (done == 0 && ++*count == k)
                _exit(0);
            return done;
        };
    else if (kind == "link")
        calls.linkat = [real, count, k](int a, const char *b, int c, const char *d, int e) {
            const int done = real.linkat(a, b, c, d, e);
            if (done == 0 && ++*count == k)
                _exit(0);
            return done;
        };
    else if (kind == "write")
        calls.write = [real, count, k](int fd, const void *buffer, std::size_t n) {
            const ssize_t done = real.write(fd, buffer, n);
            if (done > 0 && ++*count == k)
                _exit(0);
            return done;
        };
    return calls;
}

} // namespace kelvaro::testing

#endif
