// SPDX-License-Identifier: MIT
#include "cli/folderplan.h"

#include "cli/cli.h"
#include "cli/options.h"
#include "cli/parallel.h"
#include "engine/batch.h"
#include "engine/folders.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace kelvaro::cli {

namespace {

// A folder by its path and by who it is.
struct Place
{
    std::string path;
    std::string key;
};

struct Subfolder
{
    std::string name;
    std::string key;
};

struct Listing
{
    std::vector<Subfolder> below; // natural order
    bool complete = true;
};

using Listings = std::map<std::string, Listing>; // by folder key

// Who a folder is, whatever path reaches it; a folder that cannot be looked up is known by its path.
std::string folderKey(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return "path " + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

Listing listBelow(const Environment &env, const std::string &path)
{
    const engine::SubfolderListing names =
        env.subfolders ? env.subfolders(path) : engine::listSubfolders(path, engine::FolderLinks::Skip);
    Listing listing;
    listing.complete = names.complete;
    for (const std::string &name : names.names)
        listing.below.push_back({name, folderKey(joinPath(path, name))});
    return listing;
}

std::vector<Place> roots(const std::vector<std::string> &folders)
{
    std::vector<std::string> given = folders;
    std::stable_sort(given.begin(), given.end(),
                     [](const std::string &a, const std::string &b) { return engine::naturalLess(a, b); });
    std::vector<Place> places;
    for (const std::string &path : given)
        places.push_back({path, folderKey(path)});
    return places;
}

// Lists one level of the tree, each folder on a thread of its own: on a network share every listing is a
// round trip. Returns the level below, each folder not met before.
std::vector<Place> listLevel(const std::vector<Place> &level, unsigned jobs, const Environment &env, Listings &listings)
{
    std::vector<Listing> listed =
        mapInParallel<Listing>(level.size(), jobs, [&](std::size_t k) { return listBelow(env, level[k].path); });
    std::vector<Place> next;
    for (std::size_t k = 0; k < level.size(); ++k) {
        for (const Subfolder &child : listed[k].below)
            if (listings.emplace(child.key, Listing{}).second)
                next.push_back({joinPath(level[k].path, child.name), child.key});
        listings[level[k].key] = std::move(listed[k]);
    }
    return next;
}

Listings walk(const std::vector<Place> &roots, bool recursive, unsigned jobs, const Environment &env)
{
    Listings listings;
    std::vector<Place> level;
    for (const Place &root : roots)
        if (listings.emplace(root.key, Listing{}).second)
            level.push_back(root);
    while (recursive && !level.empty())
        level = listLevel(level, jobs, env, listings);
    return listings;
}

// Depth first, so each folder is followed by the folders below it.
std::vector<Folder> inOrder(const std::vector<Place> &roots, Listings &listings)
{
    std::vector<Folder> folders;
    std::set<std::string> taken;
    std::vector<std::pair<Folder, std::string>> stack;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.push_back({{root->path, true, false}, root->key});
    while (!stack.empty()) {
        auto [folder, key] = std::move(stack.back());
        stack.pop_back();
        if (!taken.insert(key).second)
            continue;
        const Listing &listing = listings[key];
        folder.subfoldersIncomplete = !listing.complete;
        for (auto child = listing.below.rbegin(); child != listing.below.rend(); ++child)
            stack.push_back({{joinPath(folder.path, child->name), false, false}, child->key});
        folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace

std::string joinPath(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

FolderPlan planFolders(const Options &options, const Environment &env)
{
    const std::vector<Place> given = roots(options.folders);
    Listings listings = walk(given, options.recursive, options.jobs, env);
    FolderPlan plan;
    plan.folders = inOrder(given, listings);
    plan.severalFolders = plan.folders.size() > 1 || options.recursive;
    return plan;
}

} // namespace kelvaro::cli
