// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using kelvaro::cli::Environment;
using kelvaro::cli::Folder;
using kelvaro::cli::FolderPlan;
using kelvaro::cli::Options;
using kelvaro::engine::SubfolderListing;
using kelvaro::testing::TempDir;

namespace {

// "path", then "+" for a FOLDER of the command line and "!" for a folder not listed in full.
std::vector<std::string> described(const FolderPlan &plan)
{
    std::vector<std::string> result;
    for (const Folder &folder : plan.folders)
        result.push_back(folder.path + (folder.given ? "+" : "") + (folder.subfoldersIncomplete ? "!" : ""));
    return result;
}

FolderPlan plan(const std::vector<std::string> &folders, bool recursive,
                const std::map<std::string, SubfolderListing> &tree = {})
{
    std::istringstream in;
    std::ostringstream out;
    Environment env(in, out, out);
    if (!tree.empty())
        env.subfolders = [&tree](const std::string &folder) {
            const auto found = tree.find(folder);
            return found == tree.end() ? SubfolderListing{{}, true} : found->second;
        };
    Options options;
    options.folders = folders;
    options.recursive = recursive;
    options.jobs = 3;
    return kelvaro::cli::planFolders(options, env);
}

} // namespace

TEST(FolderPlan, EachFolderIsFollowedByTheFoldersBelowItInTheirOrder)
{
    // Paths that do not exist, so each folder is known by its path alone.
    const std::map<std::string, SubfolderListing> tree = {
        {"/nowhere/r", {{"a2", "a10", "b"}, true}},
        {"/nowhere/r/a2", {{"x"}, true}},
        {"/nowhere/r/b", {{"c"}, false}},
    };
    struct Case
    {
        std::vector<std::string> given;
        bool recursive;
        std::vector<std::string> expected;
        bool several;
    };
    const Case cases[] = {
        {{"/nowhere/r"},
         true,
         {"/nowhere/r+", "/nowhere/r/a2", "/nowhere/r/a2/x", "/nowhere/r/a10", "/nowhere/r/b!", "/nowhere/r/b/c"},
         true},
        {{"/nowhere/r"}, false, {"/nowhere/r+"}, false},
        {{"/nowhere/r/b", "/nowhere/r/a10", "/nowhere/r/a2"},
         false,
         {"/nowhere/r/a2+", "/nowhere/r/a10+", "/nowhere/r/b+"},
         true},
        {{"/nowhere/r/b", "/nowhere/r/a2"},
         true,
         {"/nowhere/r/a2+", "/nowhere/r/a2/x", "/nowhere/r/b+!", "/nowhere/r/b/c"},
         true},
        {{"/nowhere/r/a10"}, true, {"/nowhere/r/a10+"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given) + (c.recursive ? " -r" : ""));
        const FolderPlan result = plan(c.given, c.recursive, tree);
        EXPECT_EQ(described(result), c.expected);
        EXPECT_EQ(result.severalFolders, c.several);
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

    const FolderPlan twice = plan({album + "/", album}, false);
    EXPECT_EQ(described(twice), std::vector<std::string>{album + "+"});
    EXPECT_FALSE(twice.severalFolders) << "one folder, however often it is given";

    const FolderPlan inside = plan({inner, root.path()}, true);
    EXPECT_EQ(described(inside), (std::vector<std::string>{root.path() + "+", album, root.file("artist"), inner}));

    const std::string missing = root.file("missing");
    EXPECT_EQ(described(plan({missing, missing}, false)), std::vector<std::string>{missing + "+"});
}
