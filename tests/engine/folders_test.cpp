// SPDX-License-Identifier: MIT
#include "engine/folders.h"
#include "engine/posixfs.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

TEST(Subfolders, ExactBytesNaturalOrderNoHiddenOnes)
{
    TempDir dir;
    // One name is raw bytes that are not valid UTF-8, and one is hidden by its leading dot.
    for (const char *name : {"disc10", "disc2", "\xB8\xE8\xC7\xFA", ".hidden", "Disc1"})
        std::filesystem::create_directory(dir.file(name));
    dir.write("file.mp3", "x");
    // The link points at disc2, so it counts as a subfolder only when links are followed.
    std::filesystem::create_directory_symlink(dir.file("disc2"), dir.file("link"));

    PosixFileSystem fs;
    const SubfolderListing real = listSubfolders(fs, dir.path(), FolderLinks::Skip);
    EXPECT_TRUE(real.complete);
    // Numbers in names compare by value, so disc2 comes before disc10. The hidden folder, the
    // plain file and the skipped link are absent.
    EXPECT_EQ(real.names, (std::vector<std::string>{"Disc1", "disc2", "disc10", "\xB8\xE8\xC7\xFA"}));

    const SubfolderListing followed = listSubfolders(fs, dir.path(), FolderLinks::Follow);
    EXPECT_EQ(followed.names, (std::vector<std::string>{"Disc1", "disc2", "disc10", "link", "\xB8\xE8\xC7\xFA"}));

    // A folder that does not exist gives an incomplete listing that carries ENOENT.
    const SubfolderListing missing = listSubfolders(fs, dir.file("missing"), FolderLinks::Skip);
    EXPECT_FALSE(missing.complete);
    EXPECT_EQ(missing.error, ENOENT);
}
