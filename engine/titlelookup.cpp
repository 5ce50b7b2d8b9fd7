// SPDX-License-Identifier: MIT
#include "engine/titlelookup.h"

#include "engine/id3v1title.h"
#include "engine/id3v2title.h"
#include "engine/session.h"

namespace kelvaro::engine {

namespace {

// The code page every folder is first read in: Big5 where the setting says so, else GBK.
CodePage firstCodePage(const TitleRules &rules)
{
    return rules.encoding == TagEncoding::Big5 ? CodePage::Big5 : CodePage::Gbk;
}

// A file without an ID3v1 tag whose ID3v2 tag has a title is fixed by the setting that reads that title, so
// its title says so. Only such files pay for the look at the ID3v2 tag; a look that fails changes nothing.
void noteId3v2Title(ReadSlot &file, std::int64_t size, SongTitle &title)
{
    const SysResult<std::optional<Id3v2Title>> tagged = readId3v2Title(file, size);
    if (tagged && *tagged)
        title.kind = TitleKind::OnlyInId3v2;
}

// Latin-1 frames of these files hold a code page's text: its rule decides first, as for an ID3v1 title, and bytes
// that are not its text are read as the Latin-1 the frame declares.
SongTitle frameTitle(const Id3v2Title &frame, CodePage page)
{
    if (frame.encoding != Id3v2Title::Encoding::Latin1)
        return titleFromText(frame.bytes);
    SongTitle title = titleFromCodePage(frame.bytes, page);
    if (title.kind == TitleKind::NotText) {
        if (std::optional<std::string> text = latin1Text(frame.bytes))
            title = titleFromText(std::move(*text));
    }
    return title;
}

// The title of the ID3v1 text in `page`; under "auto" also the one Big5 gives, where it differs and the file's text
// may be Big5 at all: a folder holding a file whose text is not Big5 is never read as Big5.
void readV1Titles(const Id3v1Text &text, const TitleRules &rules, FileTitle &read)
{
    read.title = titleFromCodePage(text.title, firstCodePage(rules));
    if (rules.encoding == TagEncoding::Auto && !read.clues.notBig5 && hasHighBytes(text.title)) {
        SongTitle big5 = titleFromCodePage(text.title, CodePage::Big5);
        if (big5 != read.title)
            read.big5 = std::move(big5);
    }
}

TextClues cluesFor(const Id3v1Text &text, const TitleRules &rules)
{
    if (rules.encoding == TagEncoding::Big5)
        return {}; // nothing to recognise: every folder is read as Big5
    return cluesOf(text.title, text.artist, text.album);
}

// A Latin-1 frame's title is the tags' code page as much as an ID3v1 title is, and it is in hand.
TextClues cluesFor(const Id3v2Title &frame, const TitleRules &rules)
{
    if (rules.encoding == TagEncoding::Big5 || frame.encoding != Id3v2Title::Encoding::Latin1)
        return {};
    return cluesOf(frame.bytes, {}, {});
}

// A title that is text in no reading is no better than none: the ID3v1 title stands in when there is one.
// Without one, the reason stays this title's, not "no tag".
void fallBackTo(const SongTitle &standard, SongTitle &title)
{
    if (title.kind == TitleKind::NotText && standard.kind == TitleKind::Title)
        title = standard;
}

SysResult<FileTitle> readV1(ReadSlot &file, std::int64_t size, const TitleRules &rules)
{
    Id3v1Text text;
    const SysResult<bool> found = readId3v1Text(file, size, text);
    if (!found)
        return found.status();
    FileTitle read;
    if (!*found)
        return read; // no tag
    read.clues = cluesFor(text, rules);
    readV1Titles(text, rules, read);
    return read;
}

SysResult<FileTitle> readFromFrame(ReadSlot &file, std::int64_t size, const TitleRules &rules, const Id3v2Title &frame)
{
    FileTitle read;
    read.title = frameTitle(frame, firstCodePage(rules));
    read.clues = cluesFor(frame, rules);
    // Under "auto" the title as Big5 reads it: the same unless the frame holds a code page's bytes.
    std::optional<SongTitle> big5;
    if (rules.encoding == TagEncoding::Auto)
        big5 = frame.encoding == Id3v2Title::Encoding::Latin1 && hasHighBytes(frame.bytes)
                   ? frameTitle(frame, CodePage::Big5)
                   : read.title;
    if (read.title.kind == TitleKind::NotText || (big5 && big5->kind == TitleKind::NotText)) {
        const SysResult<FileTitle> standard = readV1(file, size, rules);
        if (!standard)
            return standard.status();
        if (standard->clues.doubleByte)
            read.clues = standard->clues;
        if (big5)
            fallBackTo(standard->readAs(CodePage::Big5), *big5);
        fallBackTo(standard->title, read.title);
    }
    if (big5 && *big5 != read.title)
        read.big5 = std::move(big5);
    return read;
}

} // namespace

TitleRules titleRules(const Session &session)
{
    return {.preferId3v2 = session.preferId3v2, .encoding = session.encoding};
}

SysResult<FileTitle> readTitle(ReadSlot &file, std::int64_t size, const TitleRules &rules)
{
    if (rules.preferId3v2) {
        const SysResult<std::optional<Id3v2Title>> tagged = readId3v2Title(file, size);
        if (!tagged)
            return tagged.status();
        if (*tagged)
            return readFromFrame(file, size, rules, **tagged);
    }
    return readV1(file, size, rules);
}

SysResult<SongTitle> readTitle(ReadSlot &file, std::int64_t size, bool preferId3v2)
{
    SysResult<FileTitle> read = readTitle(file, size, TitleRules{.preferId3v2 = preferId3v2});
    if (!read)
        return read.status();
    return std::move(read->title);
}

SysStatus readFileTitle(ReadSlot &file, const Folder &folder, const std::string &name, const TitleRules &rules,
                        FileTitle &title, FileState &state)
{
    const SysResult<FileState> opened = file.open(folder, name);
    if (!opened)
        return opened.status();
    SysResult<FileTitle> read = readTitle(file, opened->size, rules);
    if (!read)
        return read.status();
    if (!rules.preferId3v2 && read->title.kind == TitleKind::NoTag)
        noteId3v2Title(file, opened->size, read->title);
    if (const SysStatus closed = file.close(); !closed)
        return closed;
    title = std::move(*read);
    state = *opened;
    return {};
}

TitleCheck checkTitle(const Session &session, FileSystem &fs, const Folder &folder, const std::string &name)
{
    TitleCheck check;
    if (session.titles.has(name)) {
        if (const SysResult<FileState> state = fs.fileState(folder, name))
            check.state = *state;
    }
    return check;
}

SysStatus lookUpTitle(Session &session, FileSystem &fs, const Folder &folder, const std::string &name,
                      const TitleCheck &check, FileTitle &title, FileState &state)
{
    if (check.state) {
        if (session.titles.find(name, *check.state, title)) {
            state = *check.state;
            return {};
        }
    }
    const std::int64_t readStart = fs.nowNs();
    ReadSlot file(fs);
    if (const SysStatus read = readFileTitle(file, folder, name, titleRules(session), title, state); !read)
        return read;
    if (session.rememberTitles)
        session.titles.remember(name, state, title, readStart);
    return {};
}

} // namespace kelvaro::engine
