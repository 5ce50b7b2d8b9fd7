// SPDX-License-Identifier: MIT
#include "ui/main/chooserrules.h"
#include "ui/main/settings.h"

#include <gtest/gtest.h>

using namespace kelvaro::ui;

TEST(StoredMode, OnlyWholeNumbersInRangeNameAnItem)
{
    struct Case
    {
        const char *text;
        int items;
        int index;
    };
    const Case cases[] = {
        {"0", 3, 0},      {"1", 3, 1},     {"2", 3, 2},   {" 2 ", 3, 2},  {"+1", 2, 1},
        {"-0", 2, 0},     {"002", 3, 2},   {"1.0", 2, 1}, {"1.00", 3, 1}, {"3", 3, 0},
        {"2", 2, 0},      {"-1", 3, 0},    {"", 3, 0},    {"x", 3, 0},    {"1x", 3, 0},
        {"1.5", 3, 0},    {".", 3, 0},     {"+", 3, 0},   {"1 2", 3, 0},  {"99999999999999999999", 3, 0},
        {"-32768", 3, 0}, {"65537", 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.items));
        EXPECT_EQ(storedMenuIndex(c.text, c.items), c.index);
    }
    EXPECT_EQ(menuIndexText(2), QStringLiteral("2"));
}

TEST(ChooserPlace, OpensOverTheLabelBelowItsTopEdge)
{
    const QRect workPath(72, 16, 377, 17);
    EXPECT_EQ(chooserPosition(QPoint(100, 50), workPath), QPoint(172, 83));
    EXPECT_EQ(chooserPosition(QPoint(-20, 0), workPath), QPoint(52, 33));
}

TEST(DirList, FoldersFromTheRootDownThenSubfolders)
{
    const QList<DirRow> rows = dirListRows(QStringLiteral("/home/me"), {QStringLiteral("a b"), QStringLiteral("音乐")});
    const QList<DirRow> want = {
        {QStringLiteral("/"), QStringLiteral("/"), 0, true},
        {QStringLiteral("/home"), QStringLiteral("home"), 1, true},
        {QStringLiteral("/home/me"), QStringLiteral("me"), 2, true},
        {QStringLiteral("/home/me/a b"), QStringLiteral("a b"), 3, false},
        {QStringLiteral("/home/me/音乐"), QStringLiteral("音乐"), 3, false},
    };
    ASSERT_EQ(rows.size(), want.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].path, want[i].path);
        EXPECT_EQ(rows[i].name, want[i].name);
        EXPECT_EQ(rows[i].level, want[i].level);
        EXPECT_EQ(rows[i].open, want[i].open);
    }
    EXPECT_EQ(currentDirRow(QStringLiteral("/home/me")), 2);

    const QList<DirRow> root = dirListRows(QStringLiteral("/"), {QStringLiteral("tmp")});
    ASSERT_EQ(root.size(), 2);
    EXPECT_EQ(root[1].path, QStringLiteral("/tmp"));
    EXPECT_EQ(root[1].level, 1);
    EXPECT_EQ(currentDirRow(QStringLiteral("/")), 0);
}

TEST(DirList, ReportsFoldersAbsoluteAndClean)
{
    EXPECT_EQ(listedFolder(QStringLiteral("/home/me/")), QStringLiteral("/home/me"));
    EXPECT_EQ(listedFolder(QStringLiteral("/home//me/../you/.")), QStringLiteral("/home/you"));
    EXPECT_EQ(listedFolder(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(Drives, TheDriveIsTheLongestMountAbove)
{
    const QStringList roots = {QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/media/usb"),
                               QStringLiteral("/media/usb2")};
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
        EXPECT_EQ(driveOf(QString::fromUtf8(c.path), roots), QString::fromUtf8(c.drive));
    }
    EXPECT_EQ(driveOf(QStringLiteral("/x"), {}), QString());
}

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
        EXPECT_EQ(isUserVolume(QString::fromUtf8(c.root), QByteArray(c.type)), c.listed);
    }
}
