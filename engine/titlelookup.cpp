// SPDX-License-Identifier: MIT
#include "engine/titlelookup.h"

#include "engine/id3v1title.h"
#include "engine/id3v2title.h"
#include "engine/session.h"

namespace kelvaro::engine {

namespace {

// A file without an ID3v1 tag whose ID3v2 tag has a title is fixed by the setting that reads that title, so
// its title says so. Only such files pay for the look at the ID3v2 tag; a look that fails changes nothing.
void noteId3v2Title(ReadSlot &file, std::int64_t size, SongTitle &title)
{
    const SysResult<std::optional<Id3v2Title>> tagged = readId3v2Title(file, size);
    if (tagged && *tagged)
        title.kind = TitleKind::OnlyInId3v2;
}

} // namespace

SysResult<SongTitle> readTitle(ReadSlot &file, std::int64_t size, bool preferId3v2)
{
    if (!preferId3v2)
        return readId3v1Title(file, size);
    const SysResult<std::optional<Id3v2Title>> tagged = readId3v2Title(file, size);
    if (!tagged)
        return tagged.status();
    if (!*tagged)
        return readId3v1Title(file, size);
    const Id3v2Title &frame = **tagged;
    const bool latin1 = frame.encoding == Id3v2Title::Encoding::Latin1;
    // Latin-1 frames of these files hold GBK: the GBK rule decides first, as for an ID3v1 title, and bytes that
    // are not GBK text are read as the Latin-1 the frame declares.
    SongTitle title = latin1 ? titleFromGbk(frame.bytes) : titleFromText(frame.bytes);
    if (title.kind == TitleKind::NotText && latin1) {
        if (std::optional<std::string> text = latin1Text(frame.bytes))
            title = titleFromText(std::move(*text));
    }
    if (title.kind != TitleKind::NotText)
        return title;
    // A title that is text in no reading is no better than none: the ID3v1 title stands in when there is one.
    // Without one, the reason stays this title's, not "no tag".
    SysResult<SongTitle> standard = readId3v1Title(file, size);
    if (standard && standard->kind != TitleKind::Title)
        return title;
    return standard;
}

SysStatus readFileTitle(ReadSlot &file, const Folder &folder, const std::string &name, bool preferId3v2,
                        SongTitle &title, FileState &state)
{
    const SysResult<FileState> opened = file.open(folder, name);
    if (!opened)
        return opened.status();
    SysResult<SongTitle> read = readTitle(file, opened->size, preferId3v2);
    if (!read)
        return read.status();
    if (!preferId3v2 && read->kind == TitleKind::NoTag)
        noteId3v2Title(file, opened->size, *read);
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
                      const TitleCheck &check, SongTitle &title, FileState &state)
{
    if (check.state) {
        if (const SongTitle *kept = session.titles.find(name, *check.state)) {
            title.text.assign(kept->text);
            title.kind = kept->kind;
            state = *check.state;
            return {};
        }
    }
    const std::int64_t readStart = fs.nowNs();
    ReadSlot file(fs);
    if (const SysStatus read = readFileTitle(file, folder, name, session.preferId3v2, title, state); !read)
        return read;
    if (session.rememberTitles)
        session.titles.remember(name, state, title, readStart);
    return {};
}

} // namespace kelvaro::engine
