// SPDX-License-Identifier: MIT
#include "cli/folderplan.h"

#include "cli/cli.h"
#include "cli/options.h"
#include "cli/parallel.h"
#include "engine/filesystem.h"
#include "engine/folders.h"
#include "engine/naturalorder.h"
#include "engine/paths.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace kelvaro::cli {

namespace {

// A folder by its path, by the way to it and by who it is.
struct Place
{
    std::string path;
    FolderRoute route;
    std::string key;
};

struct Listing
{
    std::vector<Place> below; // natural order
    bool complete = true;
};

using Listings = std::map<std::string, Listing>; // by folder key

// Who a folder is, whatever path reaches it; a folder that cannot be looked up is known by its path.
std::string keyOf(const Place &place)
{
    if (!place.route.identity)
        return "path " + place.path;
    return std::to_string(place.route.identity->device) + ":" + std::to_string(place.route.identity->inode);
}

Place rootPlace(const Environment &env, const std::string &path)
{
    Place place{path, {path, {}, std::nullopt}, {}};
    const std::unique_ptr<engine::FileSystem> fs = folderFileSystem(env, path, place.route, nullptr);
    if (const engine::SysResult<engine::Folder> folder = fs->openFolder(path)) {
        if (const engine::SysResult<engine::FileState> state = fs->folderState(*folder))
            place.route.identity = *state;
    }
    place.key = keyOf(place);
    return place;
}

// The folders inside `place`, each opened through it: one found there is the one the run takes.
Listing listBelow(const Environment &env, const Place &place)
{
    Listing listing;
    const std::unique_ptr<engine::FileSystem> fs = folderFileSystem(env, place.path, place.route, nullptr);
    const engine::SysResult<engine::Folder> folder = fs->openFolder(place.path);
    if (!folder) {
        listing.complete = false;
        return listing;
    }
    const engine::SubfolderListing names = engine::listSubfolders(*fs, *folder, engine::FolderLinks::Skip);
    listing.complete = names.complete;
    for (const std::string &name : names.names) {
        Place child{engine::joinPath(place.path, name), place.route, {}};
        child.route.below.push_back(name);
        child.route.identity.reset();
        if (const engine::SysResult<engine::Folder> opened = fs->openSubfolder(*folder, name)) {
            if (const engine::SysResult<engine::FileState> state = fs->folderState(*opened))
                child.route.identity = *state;
        }
        child.key = keyOf(child);
        listing.below.push_back(std::move(child));
    }
    return listing;
}

std::vector<Place> roots(const std::vector<std::string> &folders, const Environment &env)
{
    std::vector<std::string> given = folders;
    std::stable_sort(given.begin(), given.end(),
                     [](const std::string &a, const std::string &b) { return engine::naturalLess(a, b); });
    std::vector<Place> places;
    places.reserve(given.size());
    for (const std::string &path : given)
        places.push_back(rootPlace(env, path));
    return places;
}

// Lists one level of the tree, each folder on a thread of its own: on a network share every listing is a
// round trip. Returns the level below, each folder not met before.
std::vector<Place> listLevel(const std::vector<Place> &level, unsigned jobs, const Environment &env, Listings &listings)
{
    std::vector<Listing> listed =
        mapInParallel<Listing>(level.size(), jobs, [&](std::size_t k) { return listBelow(env, level[k]); });
    std::vector<Place> next;
    for (std::size_t k = 0; k < level.size(); ++k) {
        for (const Place &child : listed[k].below)
            if (listings.emplace(child.key, Listing{}).second)
                next.push_back(child);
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
    // Pushed last first, so the stack hands them out in their order.
    for (std::size_t i = roots.size(); i-- > 0;)
        stack.push_back({{roots[i].path, true, false, roots[i].route}, roots[i].key});
    while (!stack.empty()) {
        auto [folder, key] = std::move(stack.back());
        stack.pop_back();
        if (!taken.insert(key).second)
            continue;
        const Listing &listing = listings[key];
        folder.subfoldersIncomplete = !listing.complete;
        for (std::size_t i = listing.below.size(); i-- > 0;)
            stack.push_back({{listing.below[i].path, false, false, listing.below[i].route}, listing.below[i].key});
        folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace

FolderPlan planFolders(const Options &options, const Environment &env)
{
    const std::vector<Place> given = roots(options.folders, env);
    Listings listings = walk(given, options.recursive, options.jobs, env);
    FolderPlan plan;
    plan.folders = inOrder(given, listings);
    plan.severalFolders = plan.folders.size() > 1 || options.recursive;
    return plan;
}

} // namespace kelvaro::cli
