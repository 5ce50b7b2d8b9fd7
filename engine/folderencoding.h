// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FOLDERENCODING_H
#define KELVARO_ENGINE_FOLDERENCODING_H

#include "engine/codepage.h"
#include "engine/tagencoding.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kelvaro::engine {

struct FileTable;

// What one file's ID3v1 text (its title, artist and album fields) tells of its code page.
struct TextClues
{
    bool doubleByte = false;    // some field holds a byte above 0x7F
    bool notGbk = false;        // some field is not GBK text
    bool notBig5 = false;       // some field is not Big5 text
    std::string sample{};       // the fields with double-byte characters, a line each, while they may be Big5
    bool sampleDropped = false; // the sample was let go while its folder could not be Big5
};

// The clues of the three fields, each cut as its tag holds it (no double-byte character begun by its last byte).
TextClues cluesOf(std::string_view title, std::string_view artist, std::string_view album);

// Recognises a folder's tags as Big5 from all its files' clues, in any order. Only when some text is not GBK, every
// text is Big5, and the detector media players use names Big5 for the texts together: a GBK folder is never read
// otherwise, also one with a broken title.
class Big5Recognition
{
public:
    void add(const TextClues &clues);
    // Whether the folder's tags are Big5; the detector runs here, once, and only when the clues allow it.
    bool recognised() const;
    // Whether the clues so far allow Big5: only then are the files' samples worth keeping.
    bool mayBeBig5() const { return m_someNotGbk && !m_someNotBig5; }

private:
    bool m_someNotGbk = false;
    bool m_someNotBig5 = false;
    bool m_sampleMissing = false; // a text that may be Big5 is not at hand: the detector could be misled
    std::string m_sample;         // what the detector is given, each text once, bounded
    std::string m_gbkSample;      // the part of it from files whose texts GBK reads too
    // Looked up by view, so that a text already given costs no copy.
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> m_seen; // the texts in it
};

// How the last preview read its folder's tags, and why.
struct FolderReading
{
    TagEncoding setting = TagEncoding::Gbk; // the setting it ran under
    CodePage readAs = CodePage::Gbk;
    bool looksBig5 = false; // the folder's tags are recognised as Big5 (never looked for under Big5)
};

// What a row says of the folder's reading, besides why it keeps its name or gets none.
enum class ReadingNote : std::uint8_t {
    None,
    LooksBig5,  // read as GBK by the setting, while the tags look like Big5: the setting would read them
    ReadAsBig5, // recognised as Big5, and read so
    ReadAsGbk,  // not recognised as Big5, so read as GBK; said where the title is not text
};

// The note of `row` of the table the last preview made.
ReadingNote readingNote(const FileTable &table, std::size_t row);

} // namespace kelvaro::engine

#endif
