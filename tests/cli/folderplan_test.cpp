// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "engine/posixfs.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using kelvaro::cli::Environment;
using kelvaro::cli::Folder;
using kelvaro::cli::FolderPlan;
using kelvaro::cli::Options;
using kelvaro::testing::TempDir;

namespace {

// "path", then "+" for a FOLDER of the command line and "!" for a folder not listed in full.
std::vector<std::string> described(const FolderPlan &plan)
{
    std::vector<std::string> result;
    // The folders are described in the plan's own order, so each comparison below checks that
    // order as well as which folders are present.
    for (const Folder &folder : plan.folders)
        result.push_back(folder.path + (folder.given ? "+" : "") + (folder.subfoldersIncomplete ? "!" : ""));
    return result;
}

// Lists like the real file system, but the listings of the folders named in `cut` fail once they are done.
class CutListing final : public kelvaro::engine::ForwardingFileSystem
{
public:
    // The constructor takes only a flag; the lookup by path is done in plan(), which builds a
    // fresh CutListing for each folder it is asked about.
    explicit CutListing(bool cut)
        : ForwardingFileSystem(std::make_unique<kelvaro::engine::PosixFileSystem>()), m_cut(cut)
    {
    }
    kelvaro::engine::SysStatus list(const kelvaro::engine::Folder &folder, kelvaro::engine::Listing &out) override
    {
        // The inner listing runs in full before the failure is reported, so the walk still gets
        // every entry but must mark that folder as not listed in full.
        const kelvaro::engine::SysStatus listed = inner().list(folder, out);
        return m_cut ? kelvaro::engine::SysStatus::failure(EIO) : listed;
    }

private:
    bool m_cut;
};

FolderPlan plan(const std::vector<std::string> &folders, bool recursive, const std::set<std::string> &cut = {})
{
    std::istringstream in;
    std::ostringstream out;
    Environment env(in, out, out);
    // The factory is called with each folder's path and compares it as an exact string, so entries
    // in `cut` must be spelled the way the plan spells paths, such as r + "/b".
    env.fileSystem = [cut](const std::string &folder) { return std::make_unique<CutListing>(cut.count(folder) != 0); };
    Options options;
    options.folders = folders;
    options.recursive = recursive;
    // With three jobs, the expected orders below must still come out fixed.
    options.jobs = 3;
    return kelvaro::cli::planFolders(options, env);
}

} // namespace

TEST(FolderPlan, EachFolderIsFollowedByTheFoldersBelowItInTheirOrder)
{
    TempDir root;
    for (const char *folder : {"r", "r/a2", "r/a2/x", "r/a10", "r/b", "r/b/c"})
        ::mkdir(root.file(folder).c_str(), 0755);
    const std::string r = root.file("r");
    // Only r/b's listing fails; its subfolder c is still found, because the entries came back
    // before the failure.
    const std::set<std::string> cut = {r + "/b"};
    struct Case
    {
        std::vector<std::string> given;
        bool recursive;
        std::vector<std::string> expected;
        bool several;
    };
    // a2 comes before a10, so digits compare by value (2 < 10) and not as bytes, where "a10" would
    // sort first. Given folders are sorted too: b, a10, a2 come out as a2, a10, b. A single folder
    // given with -r and nothing below it still counts as several; only the case without -r is
    // false.
    const Case cases[] = {
        {.given = {r},
         .recursive = true,
         .expected = {r + "+", r + "/a2", r + "/a2/x", r + "/a10", r + "/b!", r + "/b/c"},
         .several = true},
        {.given = {r}, .recursive = false, .expected = {r + "+"}, .several = false},
        {.given = {r + "/b", r + "/a10", r + "/a2"},
         .recursive = false,
         .expected = {r + "/a2+", r + "/a10+", r + "/b+"},
         .several = true},
        {.given = {r + "/b", r + "/a2"},
         .recursive = true,
         .expected = {r + "/a2+", r + "/a2/x", r + "/b+!", r + "/b/c"},
         .several = true},
        {.given = {r + "/a10"}, .recursive = true, .expected = {r + "/a10+"}, .several = true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given) + (c.recursive ? " -r" : ""));
        const FolderPlan result = plan(c.given, c.recursive, cut);
        EXPECT_EQ(described(result), c.expected);
        EXPECT_EQ(result.severalFolders, c.several);
    }
}

// Each folder is reached from its FOLDER one name at a time, and known by who it is.
TEST(FolderPlan, FoldersAreReachedAlongTheirRoute)
{
    TempDir root;
    for (const char *folder : {"r", "r/a", "r/a/b"})
        ::mkdir(root.file(folder).c_str(), 0755);
    // For r/a/b the route keeps r as its root and the names a, b, one per level, below it.
    const FolderPlan result = plan({root.file("r")}, true);
    ASSERT_EQ(result.folders.size(), 3u);
    const Folder &deepest = result.folders[2];
    EXPECT_EQ(deepest.route.root, root.file("r"));
    EXPECT_EQ(deepest.route.below, (std::vector<std::string>{"a", "b"}));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(root.file("r/a/b").c_str(), &st), 0);
    ASSERT_TRUE(deepest.route.identity);
    // The identity recorded on the walk is the inode that stat finds at the folder's path now.
    EXPECT_EQ(deepest.route.identity->inode, st.st_ino);
}

// Who a folder is and which folders it holds come from one look through one handle: on a network share each
// look is a round trip, and a folder swapped in between can never lend its listing to another's identity.
TEST(FolderPlan, TheWalkLooksAtEachFolderOnce)
{
    TempDir root;
    for (const char *folder : {"r", "r/a", "r/a/x", "r/b"})
        ::mkdir(root.file(folder).c_str(), 0755);
    std::mutex mutex;
    std::map<std::string, int> looks;
    std::istringstream in;
    std::ostringstream out;
    Environment env(in, out, out);
    // Each folder the walk looks at asks the factory once for its file system, so the count per
    // path is how many times that folder was opened.
    env.fileSystem = [&](const std::string &folder) {
        const std::lock_guard lock(mutex);
        ++looks[folder];
        return std::make_unique<CutListing>(false);
    };
    Options options;
    options.folders = {root.file("r")};
    options.recursive = true;
    options.jobs = 3;
    const FolderPlan result = kelvaro::cli::planFolders(options, env);
    EXPECT_EQ(described(result),
              (std::vector<std::string>{root.file("r") + "+", root.file("r/a"), root.file("r/a/x"), root.file("r/b")}));
    EXPECT_EQ(looks, (std::map<std::string, int>{
                         {root.file("r"), 1}, {root.file("r/a"), 1}, {root.file("r/a/x"), 1}, {root.file("r/b"), 1}}));
    // Every folder, including the given one, carries an identity that matches its inode.
    for (const Folder &folder : result.folders) {
        SCOPED_TRACE(folder.path);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(folder.path.c_str(), &st), 0);
        ASSERT_TRUE(folder.route.identity);
        EXPECT_EQ(folder.route.identity->inode, st.st_ino);
    }
}

TEST(FolderPlan, AFolderReachedTwiceIsTakenOnceWhereItComesFirst)
{
    TempDir root;
    ::mkdir(root.file("album").c_str(), 0755);
    ::mkdir(root.file("artist").c_str(), 0755);
    ::mkdir(root.file("artist/album").c_str(), 0755);
    const std::string album = root.file("album");
    const std::string inner = root.file("artist/album");

    // "album/" and "album" are one folder, kept once under the path without the slash.
    const FolderPlan twice = plan({album + "/", album}, false);
    EXPECT_EQ(described(twice), std::vector<std::string>{album + "+"});
    EXPECT_FALSE(twice.severalFolders) << "one folder, however often it is given";

    // Although inner was given, it is reached again below root with -r. It appears once, in root's
    // order after artist, and without "+".
    const FolderPlan inside = plan({inner, root.path()}, true);
    EXPECT_EQ(described(inside), (std::vector<std::string>{root.path() + "+", album, root.file("artist"), inner}));

    // A folder that does not exist is still planned as given, and its duplicates collapse by path.
    const std::string missing = root.file("missing");
    EXPECT_EQ(described(plan({missing, missing}, false)), std::vector<std::string>{missing + "+"});
}
