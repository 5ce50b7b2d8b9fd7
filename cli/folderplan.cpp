// SPDX-License-Identifier: MIT
#include "cli/folderplan.h"

#include "cli/cli.h"
#include "cli/options.h"
#include "cli/parallel.h"
#include "engine/filesystem.h"
#include "engine/folders.h"
#include "engine/naturalorder.h"
#include "engine/paths.h"
#include "engine/racytime.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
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

// A folder of the walk, and the folders found inside it.
struct Node
{
    Place place;
    std::vector<std::size_t> below; // nodes, natural order
    bool complete = true;           // every folder inside it was listed
};

// What the walk learnt of one folder.
struct Visit
{
    Place place;              // with who it is, as found
    std::vector<Place> below; // the folders inside, not visited yet: natural order
    bool complete = true;
};

// Who a folder is, whatever path reaches it; a folder that cannot be looked up is known by its path.
std::string keyOf(const Place &place)
{
    if (!place.route.identity)
        return "path " + place.path;
    return std::to_string(place.route.identity->device) + ":" + std::to_string(place.route.identity->inode);
}

// The entries of the walk's listings kept for the folders' jobs, at most: a tree's first few thousand folders are
// not listed twice, and a library of millions of files is not held in memory meanwhile.
constexpr std::size_t kKeptEntries = 1 << 16;

// Whether the walk's listing of a folder may serve its job, which takes it only while the folder's times are
// unchanged: `state` was taken just before the listing, which began at `listedAt` on the folder's clock. A change
// within the same tick of that clock leaves the times as they were, and what a link leads to can change while
// the folder does not.
bool mayServeTheJob(const engine::FileState &state, std::int64_t listedAt, const engine::Listing &listing,
                    std::atomic<std::size_t> &kept)
{
    if (listing.links || engine::isRacy(state, listedAt))
        return false;
    const std::size_t entries = listing.files.size() + listing.folders.size() + listing.folderLinks.size();
    return kept.fetch_add(entries) + entries <= kKeptEntries;
}

// Opens `place` along its route once: who it is and, when the walk goes on below it, the folders inside, listed
// through that same handle, so that what is listed is the folder that was looked at.
Visit visit(const Environment &env, Place place, bool goesBelow, std::atomic<std::size_t> &kept)
{
    Visit visit{std::move(place), {}, true};
    const std::unique_ptr<engine::FileSystem> fs = folderFileSystem(env, visit.place.path, visit.place.route, nullptr);
    const engine::SysResult<engine::Folder> folder = fs->openFolder(visit.place.path);
    if (folder) {
        if (const engine::SysResult<engine::FileState> state = fs->folderState(*folder))
            visit.place.route.identity = *state;
    }
    visit.place.key = keyOf(visit.place);
    if (!goesBelow)
        return visit;
    if (!folder) {
        visit.complete = false;
        return visit;
    }
    const std::int64_t listedAt = fs->nowNs();
    auto listing = std::make_shared<engine::Listing>();
    visit.complete = bool(fs->list(*folder, *listing));
    for (const std::string &name : engine::subfolderNames(*listing, engine::FolderLinks::Skip)) {
        Place child{engine::joinPath(visit.place.path, name), visit.place.route, {}};
        child.route.below.push_back(name);
        child.route.identity.reset();
        visit.below.push_back(std::move(child));
    }
    const std::optional<engine::FileState> &state = visit.place.route.identity;
    if (visit.complete && state && mayServeTheJob(*state, listedAt, *listing, kept))
        visit.place.route.listing = std::move(listing);
    return visit;
}

std::vector<Place> roots(const std::vector<std::string> &folders)
{
    std::vector<std::string> given = folders;
    std::stable_sort(given.begin(), given.end(),
                     [](const std::string &a, const std::string &b) { return engine::naturalLess(a, b); });
    std::vector<Place> places;
    places.reserve(given.size());
    for (const std::string &path : given)
        places.push_back({path, {path, {}, std::nullopt, nullptr}, {}});
    return places;
}

// The tree, level by level, each folder of a level on a thread of its own: on a network share every look is a
// round trip. Nodes 0 to roots - 1 are the given folders.
class Walk
{
public:
    Walk(const std::vector<Place> &roots, bool recursive, unsigned jobs, const Environment &env)
    {
        std::vector<std::size_t> level;
        for (const Place &root : roots) {
            level.push_back(m_nodes.size());
            m_nodes.push_back({root, {}, true});
        }
        while (!level.empty())
            level = visitLevel(level, recursive, jobs, env);
    }

    // Depth first, so each folder is followed by the folders below it.
    std::vector<Folder> inOrder(std::size_t roots) const
    {
        std::vector<Folder> folders;
        std::set<std::string> taken;
        std::vector<std::pair<std::size_t, bool>> stack; // node, given
        // Pushed last first, so the stack hands them out in their order.
        for (std::size_t i = roots; i-- > 0;)
            stack.emplace_back(i, true);
        while (!stack.empty()) {
            const auto [index, given] = stack.back();
            stack.pop_back();
            const Place &place = m_nodes[index].place;
            if (!taken.insert(place.key).second)
                continue;
            const Node &listed = m_nodes[m_listed.at(place.key)];
            folders.push_back({place.path, given, !listed.complete, place.route});
            for (std::size_t i = listed.below.size(); i-- > 0;)
                stack.emplace_back(listed.below[i], false);
        }
        return folders;
    }

private:
    // Visits one level; returns the next, below the folders not met before.
    std::vector<std::size_t> visitLevel(const std::vector<std::size_t> &level, bool recursive, unsigned jobs,
                                        const Environment &env)
    {
        std::vector<Visit> visits = mapInParallel<Visit>(
            level.size(), jobs, [&](std::size_t k) { return visit(env, m_nodes[level[k]].place, recursive, m_kept); });
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const std::size_t index = level[k];
            m_nodes[index].place = std::move(visits[k].place);
            // A folder met before, by another path or on a loop of mounts, is listed where it was first found.
            if (!m_listed.emplace(m_nodes[index].place.key, index).second)
                continue;
            m_nodes[index].complete = visits[k].complete;
            for (Place &child : visits[k].below) {
                m_nodes[index].below.push_back(m_nodes.size());
                next.push_back(m_nodes.size());
                m_nodes.push_back({std::move(child), {}, true});
            }
        }
        return next;
    }

    std::vector<Node> m_nodes;
    std::map<std::string, std::size_t> m_listed; // by folder key: the node whose listing counts
    std::atomic<std::size_t> m_kept = 0;         // entries of the listings kept for the jobs
};

} // namespace

FolderPlan planFolders(const Options &options, const Environment &env)
{
    const std::vector<Place> given = roots(options.folders);
    FolderPlan plan;
    plan.folders = Walk(given, options.recursive, options.jobs, env).inOrder(given.size());
    plan.severalFolders = plan.folders.size() > 1 || options.recursive;
    return plan;
}

} // namespace kelvaro::cli
