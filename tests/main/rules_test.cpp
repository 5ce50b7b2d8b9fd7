// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "tests/support/tempdir.h"
#include "ui/main/chooserrules.h"
#include "ui/main/displaytext.h"
#include "ui/main/droppedfolder.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace kelvaro::ui;

// The chooser's top-left is the label's left edge and its top plus height, added to the given
// origin: (100,50) plus (72, 16+17) gives (172,83), and (-20,0) gives (52,33).
TEST(ChooserPlace, OpensOverTheLabelBelowItsTopEdge)
{
    const QRect workPath(72, 16, 377, 17);
    EXPECT_EQ(chooserPosition(QPoint(100, 50), workPath), QPoint(172, 83));
    EXPECT_EQ(chooserPosition(QPoint(-20, 0), workPath), QPoint(52, 33));
}

// Expected rows: one open row per folder from the root down, with level equal to its depth, then
// one closed row per listed name one level deeper, kept in the given order rather than sorted.
TEST(DirList, FoldersFromTheRootDownThenSubfolders)
{
    // Rows carry the exact bytes and show them by the display rule: "\xd2\xf4\xc0\xd6" is 音乐 in GBK.
    const QList<DirRow> rows = dirListRows("/home/\xd2\xf4\xc0\xd6", {"a b", "音乐", "\xb8\xe8"});
    const QList<DirRow> want = {
        {"/", QStringLiteral("/"), 0, true},
        {"/home", QStringLiteral("home"), 1, true},
        {"/home/\xd2\xf4\xc0\xd6", QStringLiteral("音乐"), 2, true},
        {"/home/\xd2\xf4\xc0\xd6/a b", QStringLiteral("a b"), 3, false},
        {"/home/\xd2\xf4\xc0\xd6/音乐", QStringLiteral("音乐"), 3, false},
        {"/home/\xd2\xf4\xc0\xd6/\xb8\xe8", QStringLiteral("歌"), 3, false},
    };
    // Asserting the sizes first keeps the indexed loop from reading past either list.
    ASSERT_EQ(rows.size(), want.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].path, want[i].path);
        EXPECT_EQ(rows[i].name, want[i].name);
        EXPECT_EQ(rows[i].level, want[i].level);
        EXPECT_EQ(rows[i].open, want[i].open);
    }
    // The current folder's row is its depth, taken from the path alone: "/home/me" is row 2 and
    // the root is row 0.
    EXPECT_EQ(currentDirRow("/home/me"), 2);

    // At the root, "/" is the only ancestor, so a child gets level 1 and a path without a doubled
    // slash.
    const QList<DirRow> root = dirListRows("/", {"tmp"});
    ASSERT_EQ(root.size(), 2);
    EXPECT_EQ(root[1].path, "/tmp");
    EXPECT_EQ(root[1].level, 1);
    EXPECT_EQ(currentDirRow("/"), 0);
}

// Paths are cleaned by text alone: trailing and repeated slashes go, "." drops out, ".." removes
// one component even when that component is not valid text, and ".." above the root stays at "/";
// none of these folders needs to exist.
TEST(DirList, ReportsFoldersAbsoluteAndClean)
{
    const struct
    {
        const char *path;
        const char *listed;
    } cases[] = {
        {"/home/me/", "/home/me"},
        {"/home//me/../you/.", "/home/you"},
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"/a/b/../..", "/"},
        {"/\xb8\xe8/", "/\xb8\xe8"},
        {"/x/\xff/../\xb8\xe8", "/x/\xb8\xe8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(listedFolder(c.path), c.listed);
    }
    // A relative path is taken from the current folder.
    EXPECT_EQ(listedFolder("."), std::filesystem::current_path().native());
}

// A root counts only when it matches whole path components, so "/homework" falls back to "/"; the
// longest match wins, so "/media/usb2/a" gives "/media/usb2".
TEST(Drives, TheDriveIsTheLongestMountAbove)
{
    const std::vector<std::string> roots = {"/", "/home", "/media/usb", "/media/usb2"};
    const struct
    {
        const char *path;
        const char *drive;
    } cases[] = {
        {"/", "/"},
        {"/etc", "/"},
        {"/home", "/home"},
        {"/home/me/音乐", "/home"},
        {"/homework", "/"},
        {"/media/usb2/a", "/media/usb2"},
        {"/media/usb", "/media/usb"},
        {"/media", "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(driveOf(c.path, roots), c.drive);
    }
    // With no roots at all the answer is an empty string, not "/".
    EXPECT_EQ(driveOf("/x", {}), "");
}

// Both the mount point and the type decide: tmpfs is listed at /tmp but not at /dev/shm or
// /run/user/1000; overlay is listed at "/" but not below /var/lib/docker; autofs is never listed,
// even at an ordinary path.
TEST(Drives, ListsUserVolumesOnly)
{
    const struct
    {
        const char *root;
        const char *type;
        bool listed;
    } cases[] = {
        {"/", "overlay", true},
        {"/home", "ext4", true},
        {"/tmp", "tmpfs", true},
        {"/media/me/USB", "vfat", true},
        {"/run/media/me/USB", "exfat", true},
        {"/proc", "proc", false},
        {"/sys/fs/cgroup", "cgroup2", false},
        {"/dev/shm", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false},
        {"/snap/core/1", "squashfs", false},
        {"/var/lib/docker/overlay2/x/merged", "overlay", false},
        {"/mnt/iso", "iso9660", true},
        {"/somewhere", "autofs", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.root);
        EXPECT_EQ(isUserVolume(c.root, QByteArray(c.type)), c.listed);
    }
}

// The whole name is read as UTF-8 when it is valid; otherwise it is read as GBK pair by pair, and
// each byte that fits neither becomes U+FFFD.
TEST(DisplayRule, Utf8AsItIsElseGbkElseReplacement)
{
    const struct
    {
        const char *bytes;
        const char16_t *shown;
    } cases[] = {
        {"", u""},
        {"01.mp3", u"01.mp3"},
        {"甜蜜蜜.mp3", u"甜蜜蜜.mp3"},
        {"\xd4\xc2\xc1\xc1.mp3", u"月亮.mp3"}, // GBK
        {"\xe9\x9f\xb3", u"音"},               // UTF-8 and GBK alike: UTF-8 wins
        {"\xd4\xc2\xff", u"月\uFFFD"},         // GBK, then a byte that fits neither
        {"a\x80"
         "b",
         u"a\u20ACb"},                 // code page 936 has the euro sign at 0x80
        {"\xd4", u"\uFFFD"},           // a lead byte ending the name
        {"\xc0\xaf", u"\u8721"},       // an overlong "/" is no UTF-8, but a GBK pair
        {"\xff\xfe", u"\uFFFD\uFFFD"}, // neither: no lead byte, then one ending the name
        {"\xb8\xe8", u"歌"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(displayText(c.bytes), QString::fromUtf16(c.shown));
    }
}

// Only file URLs with an empty host or "localhost" give a path; percent escapes become raw bytes
// that need not be UTF-8, and a trailing slash is dropped except on the root.
TEST(Drop, LocalPathKeepsTheBytes)
{
    const struct
    {
        const char *url;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/me/music", "/home/me/music"},
        {"file:///home/me/music/", "/home/me/music"},
        {"file:///", "/"},
        {"file:///home/%E9%9F%B3%E4%B9%90", "/home/音乐"},
        {"file:///home/%D2%F4%C0%D6", "/home/\xd2\xf4\xc0\xd6"},
        {"file:///a%20b/%25", "/a b/%"},
        {"file://localhost/srv", "/srv"},
        {"file://server/share", std::nullopt},
        {"http://example.org/music", std::nullopt},
        {"smb://server/music", std::nullopt},
        {"music", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(localPath(QUrl::fromEncoded(c.url)), c.path);
    }
}

// A folder stands for itself, a file for the folder that holds it; the first local URL decides.
TEST(Drop, TheFolderADropMeans)
{
    const kelvaro::testing::TempDir dir;
    std::filesystem::create_directory(dir.file("album"));
    dir.write("album/01.mp3", "x");
    std::filesystem::create_directory(dir.file("\xb8\xe8"));
    const auto url = [&dir](const std::string &name) {
        return QUrl::fromEncoded("file://" + QByteArray::fromStdString(dir.file(name)).toPercentEncoding("/"));
    };
    const QUrl web = QUrl::fromEncoded("https://example.org/album");
    const struct
    {
        const char *name;
        QList<QUrl> urls;
        std::optional<std::string> folder;
    } cases[] = {
        {"a folder", {url("album")}, dir.file("album")},
        {"a file", {url("album/01.mp3")}, dir.file("album")},
        {"a GBK folder", {url("\xb8\xe8")}, dir.file("\xb8\xe8")},
        {"a missing folder", {url("gone")}, dir.file("gone")},
        {"the first local one", {web, url("album/01.mp3"), url("\xb8\xe8")}, dir.file("album")},
        {"none local", {web}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    kelvaro::engine::PosixFileSystem fs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(droppedFolder(c.urls, fs), c.folder);
        // canDropFolder sees only the URLs, with no file system, yet it must agree with
        // droppedFolder on whether any folder results.
        EXPECT_EQ(canDropFolder(c.urls), c.folder.has_value());
    }
}
