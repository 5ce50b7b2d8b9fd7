// SPDX-License-Identifier: MIT
#include "engine/posixcalls.h"
#include "engine/posixfs.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// The kernels a way below a folder meets: one with openat2 (0), and ones without it or whose sandbox forbids it
// (the errno it answers with), so that every way is taken a step at a time.
constexpr int kKernels[] = {0, ENOSYS, EPERM};

// The system's calls as a kernel `kernel` of kKernels makes them, counting the calls of openat2.
PosixCalls callsOfKernel(int kernel, int &openat2Calls)
{
    PosixCalls calls = PosixCalls::system();
    calls.openat2 = [kernel, &openat2Calls, real = calls.openat2](int dirFd, const char *path, open_how *how,
                                                                  std::size_t size) {
        ++openat2Calls;
        if (kernel == 0)
            return real(dirFd, path, how, size);
        errno = kernel;
        return -1;
    };
    return calls;
}

} // namespace

TEST(Listing, FailingPartWayIsIncompleteNotUnreadable)
{
    TempDir dir;
    for (const char *name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3"})
        dir.write(name, tagged(name));
    for (int allowed : {0, 2}) {
        SCOPED_TRACE(allowed);
        PosixCalls calls = PosixCalls::system();
        int entries = 0;
        calls.readdir = [&](DIR *stream) -> dirent * {
            if (entries++ == allowed) {
                errno = EIO;
                return nullptr;
            }
            return ::readdir(stream);
        };
        PosixFileSystem fs(std::move(calls));
        Session session;
        session.workPath = dir.path();
        const ScanResult result = scan(session, fs, 1);
        EXPECT_EQ(result.status, ScanStatus::Incomplete);
        EXPECT_EQ(result.error, EIO);
        EXPECT_LE(session.table.rowCount(), std::size_t(allowed)) << "only what was listed before the failure";
        EXPECT_EQ(session.table.List2.size(), session.table.rowCount()) << "the preview still runs";
    }
    PosixFileSystem fs;
    Session session;
    session.workPath = dir.path();
    EXPECT_EQ(scan(session, fs, 1).status, ScanStatus::Complete);
    session.workPath = dir.file("missing");
    EXPECT_EQ(scan(session, fs, 1).status, ScanStatus::FolderUnreadable);
}

// The passes work inside the folder they opened: no name handed to the seam can reach past it.
TEST(PosixFileSystem, NamesThatLeaveTheFolderAreRefused)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("inner"));
    dir.write("inner/song.mp3", tagged("Song"));
    dir.write("outside.mp3", tagged("Out"));
    PosixFileSystem fs;
    SysResult<Folder> inner = fs.openFolder(dir.file("inner"));
    ASSERT_TRUE(inner);
    for (const std::string name : {"../outside.mp3", "/etc/passwd", "..", ".", "", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs.fileState(*inner, name).error(), EINVAL);
        EXPECT_EQ(fs.open(0, *inner, name).error(), EINVAL);
        EXPECT_EQ(fs.openSubfolder(*inner, name).error(), EINVAL);
        EXPECT_EQ(fs.move(*inner, "song.mp3", name, ".kelvaro-t").status, MoveStatus::Refused);
        EXPECT_EQ(fs.move(*inner, name, "moved.mp3", ".kelvaro-t").status, MoveStatus::Refused);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"inner", "outside.mp3"}));
    EXPECT_TRUE(fs.fileState(*inner, "song.mp3"));
}

TEST(PosixFileSystem, FailuresCarryTheirErrno)
{
    TempDir dir;
    dir.write("song.mp3", tagged("Song"));
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("link"));
    PosixFileSystem fs;
    EXPECT_EQ(fs.openFolder(dir.file("missing")).error(), ENOENT);
    EXPECT_EQ(fs.openFolder(dir.file("song.mp3")).error(), ENOTDIR);
    SysResult<Folder> folder = fs.openFolder(dir.path());
    ASSERT_TRUE(folder);
    const int linkError = fs.openSubfolder(*folder, "link").error();
    EXPECT_TRUE(linkError == ENOTDIR || linkError == ELOOP) << "a walk never follows a link: " << linkError;
    EXPECT_TRUE(fs.openSubfolder(*folder, "sub"));
    EXPECT_EQ(fs.fileState(*folder, "missing.mp3").error(), ENOENT);
    EXPECT_EQ(fs.fileState(*folder, "sub").error(), EISDIR);
    EXPECT_EQ(fs.open(0, *folder, "sub").error(), EISDIR);
    char byte = 0;
    EXPECT_EQ(fs.readAt(0, 0, &byte, 1).error(), EBADF) << "nothing open";
    EXPECT_EQ(fs.close(0).error(), EBADF);

    ASSERT_TRUE(fs.open(0, *folder, "song.mp3"));
    EXPECT_EQ(fs.open(0, *folder, "song.mp3").error(), EBUSY) << "one file a slot";
    EXPECT_EQ(fs.readAt(0, -1, &byte, 1).error(), EINVAL);
    EXPECT_TRUE(fs.close(0));
    EXPECT_TRUE(fs.open(0, *folder, "song.mp3")) << "the slot is free again";
    EXPECT_TRUE(fs.close(0));
}

// A way below a folder is taken in one call where the kernel can, with the same outcome as a step at a time: the
// folder at its end, or the failure of the step that fails, never a folder reached through a link.
TEST(PosixFileSystem, AWayBelowAFolderNeverGoesThroughALink)
{
    TempDir dir;
    for (const char *folder : {"a", "a/b", "a/b/c", "elsewhere", "elsewhere/c"})
        std::filesystem::create_directory(dir.file(folder));
    dir.write("a/song.mp3", tagged("Song"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("a/link"));
    std::filesystem::create_directory_symlink(dir.file("a/b/c"), dir.file("a/b/last"));
    constexpr int kLink = -1; // what opening a link as a folder without following it says
    struct Case
    {
        std::vector<std::string> way;
        int error; // 0: it opens a/b/c
    };
    const Case cases[] = {
        {{"a", "b", "c"}, 0},
        {{"a", "link", "c"}, kLink},
        {{"a", "b", "last"}, kLink},
        {{"a", "song.mp3", "c"}, ENOTDIR},
        {{"a", "missing", "c"}, ENOENT},
        {{"a", "..", "a"}, EINVAL},
        {{}, EINVAL},
    };
    struct stat end
    {
    };
    ASSERT_EQ(::stat(dir.file("a/b/c").c_str(), &end), 0);
    const int linkError = ::open(dir.file("a/link").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW) < 0 ? errno : 0;
    ASSERT_NE(linkError, 0);
    for (const int kernel : kKernels) {
        SCOPED_TRACE(kernel == 0 ? "openat2" : std::string("openat2 answers ") + std::strerror(kernel));
        int calls = 0;
        PosixFileSystem fs(callsOfKernel(kernel, calls));
        const SysResult<Folder> top = fs.openFolder(dir.path());
        ASSERT_TRUE(top);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.way));
            const SysResult<Folder> opened = fs.openBelow(*top, c.way);
            EXPECT_EQ(opened.error(), c.error == kLink ? linkError : c.error);
            if (!opened)
                continue;
            EXPECT_EQ(opened->path(), dir.file("a/b/c"));
            EXPECT_EQ(fs.folderState(*opened)->inode, end.st_ino);
        }
        EXPECT_EQ(calls, 5) << "one call a way, none for names that could leave the folder";
    }
}

// A deep folder's way from the FOLDER given can be longer than one path may be (PATH_MAX), though each name on it
// is short: it still opens, as it does a step at a time.
TEST(PosixFileSystem, AWayLongerThanAPathStillOpens)
{
    TempDir dir;
    const std::vector<std::string> way(20, std::string(250, 'd'));
    // Made and removed through handles: no path reaches the bottom.
    std::vector<int> fds{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (const std::string &name : way) {
        ASSERT_EQ(::mkdirat(fds.back(), name.c_str(), 0755), 0);
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
    }
    struct stat bottom
    {
    };
    ASSERT_EQ(::fstat(fds.back(), &bottom), 0);
    for (const int kernel : kKernels) {
        SCOPED_TRACE(kernel == 0 ? "openat2" : std::string("openat2 answers ") + std::strerror(kernel));
        int calls = 0;
        PosixFileSystem fs(callsOfKernel(kernel, calls));
        // No test stops before the tree below is taken down again.
        const SysResult<Folder> top = fs.openFolder(dir.path());
        const SysResult<Folder> opened = top ? fs.openBelow(*top, way) : SysResult<Folder>(top.status());
        EXPECT_TRUE(opened) << std::strerror(opened.error());
        if (opened) {
            EXPECT_EQ(fs.folderState(*opened)->inode, bottom.st_ino);
        }
        EXPECT_EQ(calls, 1);
    }
    for (std::size_t i = way.size(); i > 0; --i) {
        ::close(fds[i]);
        EXPECT_EQ(::unlinkat(fds[i - 1], way[i - 1].c_str(), AT_REMOVEDIR), 0);
    }
    ::close(fds.front());
}

// Each slot holds a file of its own, and a slot the file system does not have holds none.
TEST(PosixFileSystem, ReadSlotsHoldAFileEach)
{
    TempDir dir;
    dir.write("a.mp3", "first file");
    dir.write("b.mp3", "the second one");
    PosixFileSystem fs;
    SysResult<Folder> folder = fs.openFolder(dir.path());
    ASSERT_TRUE(folder);
    const unsigned last = fs.readSlots() - 1;
    ASSERT_GE(last, 1u);
    ASSERT_TRUE(fs.open(0, *folder, "a.mp3"));
    ASSERT_TRUE(fs.open(last, *folder, "b.mp3")) << "another slot is free while the first holds a file";
    std::string first(5, '\0');
    std::string second(6, '\0');
    const SysResult<std::size_t> fromLast = fs.readAt(last, 4, second.data(), second.size());
    const SysResult<std::size_t> fromFirst = fs.readAt(0, 0, first.data(), first.size());
    ASSERT_TRUE(fromLast && fromFirst);
    EXPECT_EQ(*fromLast, second.size());
    EXPECT_EQ(*fromFirst, first.size());
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_TRUE(fs.close(0));
    EXPECT_EQ(fs.readAt(0, 0, first.data(), 1).error(), EBADF) << "the slot closed";
    EXPECT_TRUE(fs.readAt(last, 0, second.data(), 1)) << "the other stays open";
    EXPECT_TRUE(fs.close(last));
    for (const unsigned none : {last + 1, 1000u}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(fs.open(none, *folder, "a.mp3").error(), EBADF);
        EXPECT_EQ(fs.readAt(none, 0, first.data(), 1).error(), EBADF);
        EXPECT_EQ(fs.close(none).error(), EBADF);
    }
}

TEST(PosixFileSystem, ListingSortsEntriesByWhatTheyAre)
{
    TempDir dir;
    dir.write("song.mp3", "x");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_symlink(dir.file("song.mp3"), dir.file("filelink.mp3"));
    std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("dirlink"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling.mp3"));
    ASSERT_EQ(mkfifo(dir.file("fifo.mp3").c_str(), 0600), 0);
    PosixFileSystem fs;
    SysResult<Folder> folder = fs.openFolder(dir.path());
    ASSERT_TRUE(folder);
    Listing listing;
    ASSERT_TRUE(fs.list(*folder, listing));
    std::sort(listing.files.begin(), listing.files.end());
    EXPECT_EQ(listing.files, (std::vector<std::string>{"filelink.mp3", "song.mp3"}));
    EXPECT_EQ(listing.folders, std::vector<std::string>{"sub"});
    EXPECT_EQ(listing.folderLinks, std::vector<std::string>{"dirlink"});
}

// A listing says whether any entry is a link, whatever it leads to: a caller that keeps a listing while the folder's
// times stay the same must know that what a link leads to may change meanwhile.
TEST(PosixFileSystem, AListingTellsWhetherItHoldsALink)
{
    struct Case
    {
        const char *name;
        std::function<void(const TempDir &)> make;
        bool links;
    };
    const Case cases[] = {
        {"files and folders", [](const TempDir &) {}, false},
        {"a link to a file",
         [](const TempDir &dir) { std::filesystem::create_symlink(dir.file("song.mp3"), dir.file("link.mp3")); }, true},
        {"a link to a folder",
         [](const TempDir &dir) { std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("link")); },
         true},
        {"a dangling link",
         [](const TempDir &dir) { std::filesystem::create_symlink(dir.file("gone"), dir.file("link.mp3")); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("song.mp3", "x");
        std::filesystem::create_directory(dir.file("sub"));
        c.make(dir);
        PosixFileSystem fs;
        SysResult<Folder> folder = fs.openFolder(dir.path());
        ASSERT_TRUE(folder);
        Listing listing;
        ASSERT_TRUE(fs.list(*folder, listing));
        EXPECT_EQ(listing.links, c.links);
    }
}

// A folder swapped for a link after it was opened: the handle still reaches the folder it opened.
TEST(PosixFileSystem, AnOpenFolderStaysTheFolderItOpened)
{
    TempDir dir;
    for (const char *folder : {"album", "elsewhere"})
        std::filesystem::create_directory(dir.file(folder));
    dir.write("album/1.mp3", tagged("Song"));
    dir.write("elsewhere/1.mp3", tagged("Other"));
    PosixFileSystem fs;
    SysResult<Folder> album = fs.openFolder(dir.file("album"));
    ASSERT_TRUE(album);
    std::filesystem::rename(dir.file("album"), dir.file("moved"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("album"));

    EXPECT_EQ(fs.move(*album, "1.mp3", "Song.mp3", ".kelvaro-t").status, MoveStatus::Moved);
    EXPECT_TRUE(std::filesystem::exists(dir.file("moved/Song.mp3")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("elsewhere/1.mp3"))) << "nothing moved in the other folder";
}

// A look at a folder within a run costs one call: only the identity a journal keeps asks for its creation time.
TEST(PosixFileSystem, OnlyAFoldersIdentityAsksForItsCreationTime)
{
    TempDir dir;
    int asked = 0;
    PosixCalls calls = PosixCalls::system();
    calls.statx = [&asked](int dirFd, const char *path, int flags, unsigned mask, struct statx *out) {
        ++asked;
        return ::statx(dirFd, path, flags, mask, out);
    };
    PosixFileSystem fs(calls);
    const SysResult<Folder> folder = fs.openFolder(dir.path());
    ASSERT_TRUE(folder);
    const SysResult<FileState> state = fs.folderState(*folder);
    ASSERT_TRUE(state);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(state->bornNs, -1);

    const SysResult<FileState> identity = fs.folderIdentity(*folder);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->sameFile(*state));
    struct statx born
    {
    };
    if (::statx(AT_FDCWD, dir.path().c_str(), 0, STATX_BTIME, &born) != 0 || (born.stx_mask & STATX_BTIME) == 0)
        GTEST_SKIP() << "this file system keeps no creation times";
    EXPECT_EQ(identity->bornNs, std::int64_t(born.stx_btime.tv_sec) * 1'000'000'000 + born.stx_btime.tv_nsec);
}

// A disk that fails in the middle of a tag: the bytes before the failure are no tag of their own, and the row
// says the file cannot be read, with the system's reason, whichever tag the title is taken from.
TEST(PosixFileSystem, AReadThatFailsPartWayIsAFailedReadNeverTheEndOfTheFile)
{
    for (const bool preferId3v2 : {false, true}) {
        SCOPED_TRACE(preferId3v2);
        TempDir dir;
        const Id3Tag tag{.frames = {{.id = "TIT2", .data = textData(3, "晴天")}}};
        dir.write("01.mp3", id3v2Tag(tag) + tagged("七里香"));
        PosixCalls calls = PosixCalls::system();
        // Each read gets half of what it asks for, then the disk fails.
        auto reads = std::make_shared<int>(0);
        calls.pread = [reads](int fd, void *buffer, std::size_t n, off_t offset) -> ssize_t {
            if (++*reads % 2 == 0) {
                errno = EIO;
                return -1;
            }
            return ::pread(fd, buffer, std::max<std::size_t>(n / 2, 1), offset);
        };
        PosixFileSystem fs(calls);
        Session session;
        session.workPath = dir.path();
        session.preferId3v2 = preferId3v2;
        scan(session, fs, 1);
        ASSERT_EQ(session.table.facts.size(), 1u);
        EXPECT_EQ(session.table.List2[0], "转换失败");
        EXPECT_EQ(session.table.facts[0].status, RowStatus::Unreadable);
        EXPECT_EQ(session.table.facts[0].error, EIO);
    }
}
