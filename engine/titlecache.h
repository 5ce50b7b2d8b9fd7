// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_TITLECACHE_H
#define KELVARO_ENGINE_TITLECACHE_H

#include "engine/filesystem.h"
#include "engine/filetitle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvaro::engine {

// The titles read from one folder's files, by file name, each kept with the file's identity and state
// as they were when it was read. A title is handed out again only while the file still has that state,
// so a preview after a click reads no file whose contents cannot have changed.
class TitleCache
{
public:
    // A title as it is kept: what a folder of a million files keeps in memory, so what few files have is kept apart.
    struct Entry
    {
        FileState state; // how the file stood when its title was read
        SongTitle title;
        bool doubleByte = false;
        bool notGbk = false;
        bool notBig5 = false;
        bool sampleDropped = false;
        struct Rest
        {
            std::optional<SongTitle> big5;
            std::string sample;
        };
        std::shared_ptr<const Rest> rest{}; // only where there is a Big5 reading or a sample; never changed
    };

    // The folder whose files the names are in, and the rules titles are read by; another folder, or other rules,
    // start afresh: a title read under one is never handed out under another.
    void useFolder(const std::string &folder, const TitleRules &rules);

    // Whether a title is kept for `name`: only then is the file's state worth taking before it is read.
    bool has(const std::string &name) const { return m_entries.contains(name); }
    // Whether a title is kept for `name` while the file stands as `current`: the one rule by which a kept title is
    // handed out.
    bool holds(const std::string &name, const FileState &current) const;
    // The title of `name` into `title` when the file still stands as `current`; false, and `title` untouched,
    // otherwise.
    bool find(const std::string &name, const FileState &current, FileTitle &title) const;
    // Keeps `title`, read from a file whose state was `state` at the read that began at `readStartNs`.
    // A state whose times are not clearly older than the read is not kept.
    void remember(const std::string &name, const FileState &state, FileTitle title, std::int64_t readStartNs);
    // The file moved by the rename pass: its title goes with it, with its new change time.
    void moved(const std::string &from, const std::string &to, const FileState &after);
    // Lets go of the files' samples of their ID3v1 text: a preview found that the folder cannot be Big5 as it stands.
    void dropSamples();
    // Drops every title except those of `names`.
    void keepOnly(const std::vector<std::string> &names);
    std::size_t size() const { return m_entries.size(); }
    void reserve(std::size_t count) { m_entries.reserve(count); }

private:
    std::string m_folder;
    TitleRules m_rules;
    std::size_t m_samples = 0;                        // entries holding a sample
    std::unordered_map<std::string, Entry> m_entries; // file names are short: no allocation for most
};

} // namespace kelvaro::engine

#endif
