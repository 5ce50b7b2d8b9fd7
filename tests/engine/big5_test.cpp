// SPDX-License-Identifier: MIT
#include "engine/codepage.h"
#include "engine/folderencoding.h"
#include "engine/id3v1title.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/titlelookup.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/support/big5album.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

std::string big5(std::string_view utf8)
{
    return encoded(utf8, "BIG5");
}

// "01.mp3", "02.mp3", ...: files named by their track number, as downloaded albums are.
std::string trackName(std::size_t index)
{
    const std::string number = std::to_string(index + 1);
    return (number.size() < 2 ? "0" + number : number) + ".mp3";
}

class Big5Folders : public ::testing::Test
{
protected:
    // Writes `songs` into a fresh folder in `encoding`, one file a song, and previews it under `setting`.
    Session previewed(const std::vector<TaggedSong> &songs, const char *encoding, TagEncoding setting)
    {
        TempDir &dir = dirs.emplace_back();
        for (std::size_t i = 0; i < songs.size(); ++i)
            dir.write(trackName(i), mp3WithSong(songs[i], encoding));
        return previewedIn(dir, setting);
    }

    Session previewedIn(const TempDir &dir, TagEncoding setting)
    {
        Session session;
        session.workPath = dir.path();
        session.encoding = setting;
        scan(session, fs, 1);
        return session;
    }

    static std::vector<std::string> titlesOf(const std::vector<TaggedSong> &songs)
    {
        std::vector<std::string> names;
        for (const TaggedSong &song : songs)
            names.push_back(song.title + ".mp3");
        return names;
    }

    std::deque<TempDir> dirs; // a folder stays where it is while more are made
    FaultyFileSystem fs;
};

// The songs of each singer, as the albums of one singer would hold them.
std::map<std::string, std::vector<TaggedSong>> bySinger()
{
    std::map<std::string, std::vector<TaggedSong>> albums;
    for (const TaggedSong &song : big5Songs())
        albums[song.artist].push_back(song);
    return albums;
}

// GBK albums built from the titles the rest of the suite renames, and a few more of their kind.
std::vector<std::vector<TaggedSong>> gbkAlbums()
{
    const auto album = [](std::initializer_list<const char *> titles, const char *artist) {
        std::vector<TaggedSong> songs;
        for (const char *title : titles)
            songs.push_back({title, artist, std::string(artist) + "精选"});
        return songs;
    };
    return {
        album({"月亮代表我的心", "甜蜜蜜", "小城故事", "在水一方"}, "邓丽君"),
        album({"七里香", "晴天"}, "周杰伦"),
        album({"爱你一万年", "新歌", "旧歌", "歌曲"}, "刘德华"),
        album({"家", "心", "曲"}, "群星"), // three titles, each a single character
        album({"月", "歌", "问号"}, ""),
        album({"青花瓷", "稻香", "夜曲", "东风破", "简单爱", "说好的幸福呢", "听妈妈的话"}, "周杰伦"),
        album({"后来", "十年", "浮夸", "单车", "红豆", "容易受伤的女人", "小幸运", "突然好想你"}, "华语金曲"),
    };
}

} // namespace

// Every song of the fifty keeps its title under "big5" and "auto", in one album and in each singer's; under "gbk"
// the folder is recognised and its rows say so, while the names stay as the GBK rule gives them.
TEST_F(Big5Folders, FiftyTraditionalTitlesGetTheirNames)
{
    const std::vector<TaggedSong> &songs = big5Songs();
    ASSERT_EQ(songs.size(), 50u);
    for (const TagEncoding setting : {TagEncoding::Big5, TagEncoding::Auto}) {
        SCOPED_TRACE(tagEncodingName(setting));
        const Session session = previewed(songs, "BIG5", setting);
        EXPECT_EQ(session.table.List2, titlesOf(songs));
        EXPECT_EQ(session.table.reading.readAs, CodePage::Big5);
    }
    const Session asGbk = previewed(songs, "BIG5", TagEncoding::Gbk);
    EXPECT_TRUE(asGbk.table.reading.looksBig5);
    EXPECT_EQ(asGbk.table.reading.readAs, CodePage::Gbk);
    for (std::size_t row = 0; row < songs.size(); ++row) {
        SCOPED_TRACE(songs[row].title);
        EXPECT_NE(asGbk.table.List2[row], songs[row].title + ".mp3");
        EXPECT_EQ(readingNote(asGbk.table, row), ReadingNote::LooksBig5);
    }
}

// Two songs are enough for the detector; one song's few characters may be too few, and are left out.
TEST_F(Big5Folders, EachSingersAlbumIsRecognisedWhereItsTextAllows)
{
    for (const auto &[singer, songs] : bySinger()) {
        SCOPED_TRACE(singer);
        const Session session = previewed(songs, "BIG5", TagEncoding::Auto);
        // A folder whose every text GBK also reads cannot be told from a GBK one: it keeps the GBK reading.
        bool someNotGbk = false;
        for (const TaggedSong &song : songs)
            someNotGbk = someNotGbk || !isDefinedIn(CodePage::Gbk, id3v1Fields(song, "BIG5"));
        if (songs.size() == 1)
            continue;
        if (!someNotGbk) {
            EXPECT_EQ(session.table.reading.readAs, CodePage::Gbk);
            continue;
        }
        EXPECT_EQ(session.table.List2, titlesOf(songs));
        for (std::size_t row = 0; row < songs.size(); ++row)
            EXPECT_EQ(readingNote(session.table, row), ReadingNote::ReadAsBig5);
    }
}

// The recognition never moves a GBK folder: under "auto" each gives exactly the names "gbk" gives, also with a
// broken title among its own.
TEST_F(Big5Folders, GbkFoldersKeepTheirNamesUnderAuto)
{
    std::vector<std::vector<TaggedSong>> albums = gbkAlbums();
    std::vector<TaggedSong> broken = albums[0];
    broken.push_back({"破损", "邓丽君", "邓丽君精选"});
    albums.push_back(broken);
    for (const std::vector<TaggedSong> &songs : albums) {
        SCOPED_TRACE(songs.front().title);
        TempDir &dir = dirs.emplace_back();
        for (std::size_t i = 0; i < songs.size(); ++i)
            dir.write(trackName(i), mp3WithSong(songs[i], "CP936"));
        if (&songs == &albums.back()) // a title cut into bytes GBK does not define
            dir.write(trackName(songs.size() - 1),
                      mp3WithTag(titleField(gbk("破") + "\xFF\xFF" + gbk("损")), 1000, '\0'));
        const Session asGbk = previewedIn(dir, TagEncoding::Gbk);
        const Session asAuto = previewedIn(dir, TagEncoding::Auto);
        EXPECT_EQ(asAuto.table.List2, asGbk.table.List2);
        EXPECT_EQ(asAuto.table.reading.readAs, CodePage::Gbk);
        EXPECT_FALSE(asAuto.table.reading.looksBig5);
        EXPECT_FALSE(asGbk.table.reading.looksBig5);
        for (std::size_t row = 0; row < songs.size(); ++row)
            EXPECT_EQ(readingNote(asGbk.table, row), ReadingNote::None);
        if (&songs == &albums.back()) {
            EXPECT_EQ(asAuto.table.List2.back(), "转换失败");
            EXPECT_EQ(readingNote(asAuto.table, songs.size() - 1), ReadingNote::ReadAsGbk);
            EXPECT_EQ(readingNote(asAuto.table, 0), ReadingNote::None);
        }
    }
}

// A folder of GBK text that Big5 also reads, with one broken title: the first two rules allow Big5, and the
// detector keeps it GBK.
TEST_F(Big5Folders, TheDetectorHasTheLastWord)
{
    std::vector<TaggedSong> songs;
    for (const char *title :
         {"月亮代表我的心", "甜蜜蜜", "小城故事", "在水一方", "爱你一万年", "稻香", "红豆", "同桌的你"})
        songs.push_back({title, "", ""});
    TempDir &dir = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i) {
        ASSERT_TRUE(isDefinedIn(CodePage::Big5, gbk(songs[i].title))) << songs[i].title;
        dir.write(trackName(i), mp3WithSong(songs[i], "CP936"));
    }
    dir.write("99.mp3", mp3WithTag(titleField("\xA4\x40\xC8\x7E"), 1000, '\0')); // not GBK, not Big5 either
    dir.write("98.mp3", mp3WithTag(titleField("\xF9\xD6"), 1000, '\0'));         // Big5's 碁, which GBK lacks
    const Session session = previewedIn(dir, TagEncoding::Auto);
    EXPECT_FALSE(session.table.reading.looksBig5);

    TempDir &alike = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        alike.write(trackName(i), mp3WithSong(songs[i], "CP936"));
    alike.write("98.mp3", mp3WithTag(titleField("\xF9\xD6"), 1000, '\0'));
    EXPECT_FALSE(previewedIn(alike, TagEncoding::Auto).table.reading.looksBig5);
}

// A small album names its singer and itself on every file: the detector is given each text once, so that those
// names said five times do not outweigh the titles.
TEST_F(Big5Folders, AnAlbumsRepeatedNamesCountOnce)
{
    std::vector<TaggedSong> songs;
    for (const char *title : {"月亮代表我的心", "甜蜜蜜", "小城故事", "我只在乎你", "何日君再來"})
        songs.push_back({title, "鄧麗君", "甜蜜蜜"});
    const Session session = previewed(songs, "BIG5", TagEncoding::Auto);
    EXPECT_EQ(session.table.List2, titlesOf(songs));
}

// Big5 titles that GBK reads too, with no other text: nothing tells them from GBK, whatever the detector says.
TEST_F(Big5Folders, TextThatGbkReadsStaysGbk)
{
    std::vector<TaggedSong> songs;
    for (const char *title : {"甜蜜蜜", "鐵血丹心", "戀曲1990", "晴天", "簡單愛", "流星雨"})
        songs.push_back({title, "", ""});
    for (const TaggedSong &song : songs)
        ASSERT_TRUE(isDefinedIn(CodePage::Gbk, big5(song.title))) << song.title;
    const Session session = previewed(songs, "BIG5", TagEncoding::Auto);
    EXPECT_FALSE(session.table.reading.looksBig5);
    EXPECT_EQ(session.table.List2, previewed(songs, "BIG5", TagEncoding::Gbk).table.List2);
}

// The window keeps a folder's titles between previews, but not the texts of a folder that cannot be Big5: when Big5
// files join such a folder later, the GBK files kept are not read as Big5.
TEST_F(Big5Folders, KeptTitlesOfAGbkFolderStayGbk)
{
    std::vector<TaggedSong> songs;
    for (const char *title :
         {"月亮代表我的心", "甜蜜蜜", "小城故事", "在水一方", "爱你一万年", "稻香", "红豆", "同桌的你"})
        songs.push_back({title, "", ""});
    TempDir &dir = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        dir.write(trackName(i), mp3WithSong(songs[i], "CP936"));
    fs.clockOffsetNs = 10'000'000'000; // the files are old enough for their titles to be kept
    Session session = previewedIn(dir, TagEncoding::Auto);
    ASSERT_EQ(session.table.List2, titlesOf(songs));
    for (std::size_t i = 0; i < 12; ++i)
        dir.write("b" + trackName(i), mp3WithSong(big5Songs()[i], "BIG5"));
    scan(session, fs, 1);
    EXPECT_FALSE(session.table.reading.looksBig5);
    for (std::size_t row = 0; row < songs.size(); ++row)
        EXPECT_EQ(session.table.List2[row], songs[row].title + ".mp3");
}

TEST_F(Big5Folders, AFolderMixingBothIsNotRecognised)
{
    // GBK texts that Big5 reads too, beside Big5 ones: only the detector tells them apart.
    {
        std::vector<TaggedSong> gbkSongs;
        for (const char *title :
             {"月亮代表我的心", "甜蜜蜜", "小城故事", "在水一方", "爱你一万年", "稻香", "红豆", "同桌的你"})
            gbkSongs.push_back({title, "", ""});
        TempDir &dir = dirs.emplace_back();
        for (std::size_t i = 0; i < gbkSongs.size(); ++i)
            dir.write(trackName(i), mp3WithSong(gbkSongs[i], "CP936"));
        for (std::size_t i = 0; i < 12; ++i)
            dir.write("b" + trackName(i), mp3WithSong(big5Songs()[i], "BIG5"));
        EXPECT_FALSE(previewedIn(dir, TagEncoding::Auto).table.reading.looksBig5);
    }
    std::vector<TaggedSong> songs(big5Songs().begin(), big5Songs().begin() + 25);
    TempDir &dir = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        dir.write(trackName(i), mp3WithSong(songs[i], "BIG5"));
    std::size_t next = songs.size();
    for (const std::vector<TaggedSong> &album : gbkAlbums())
        for (const TaggedSong &song : album)
            dir.write(trackName(next++), mp3WithSong(song, "CP936"));
    const Session session = previewedIn(dir, TagEncoding::Auto);
    EXPECT_FALSE(session.table.reading.looksBig5);
    EXPECT_EQ(session.table.reading.readAs, CodePage::Gbk);
    EXPECT_EQ(previewedIn(dir, TagEncoding::Gbk).table.List2, session.table.List2);
}

// The same rules as GBK: a character begun by the field's last byte is dropped, an undefined pair or a control
// character means no title, the numbering stays in front.
TEST_F(Big5Folders, Big5TitlesFollowTheGbkRules)
{
    struct Case
    {
        const char *what;
        std::string field;
        std::string expected;
    };
    const std::string fourteen = big5("一二三四五六七八九十甲乙丙丁");
    const std::vector<Case> cases = {
        {.what = "plain", .field = titleField(big5("鐵血丹心")), .expected = "鐵血丹心.mp3"},
        {.what = "lead byte at the field's end",
         .field = fourteen + "A\xA4",
         .expected = "一二三四五六七八九十甲乙丙丁A.mp3"},
        {.what = "undefined pair", .field = titleField(big5("晴") + "\xC8\x7E"), .expected = "转换失败"},
        {.what = "control character", .field = titleField(big5("晴") + "\x01" + big5("天")), .expected = "转换失败"},
        {.what = "euro and ETEN", .field = titleField("\xA3\xE1\xF9\xD6"), .expected = "€碁.mp3"},
        {.what = "trailing blanks", .field = titleField(big5("紅豆") + "   ", ' '), .expected = "紅豆.mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.field.size(), 30u);
        TempDir &dir = dirs.emplace_back();
        dir.write("01.mp3", mp3WithTag(c.field, 1000, '\0'));
        EXPECT_EQ(previewedIn(dir, TagEncoding::Big5).table.List2, std::vector<std::string>{c.expected});
    }
}

// An ID3v2 title in a Latin-1 frame holds the tags' code page, as an ID3v1 title does: Big5 decides first, and bytes
// that are not Big5 are the Latin-1 the frame declares. Under "auto" the frames tell the folder's code page too.
TEST_F(Big5Folders, Latin1FramesAreReadInTheFoldersCodePage)
{
    const auto tagged = [](std::string_view latin1) {
        return id3v2Tag({.version = 3, .frames = {textFrame("TIT2", 0, latin1)}}) + mp3WithoutTag();
    };
    const auto previewedById3v2 = [&](const TempDir &dir, TagEncoding setting) {
        Session session;
        session.workPath = dir.path();
        session.encoding = setting;
        session.preferId3v2 = true;
        scan(session, fs, 1);
        return session.table.List2;
    };
    TempDir &mixed = dirs.emplace_back();
    mixed.write("01.mp3", tagged(big5("光輝歲月")));
    mixed.write("02.mp3", tagged("Caf\xE9"));
    EXPECT_EQ(previewedById3v2(mixed, TagEncoding::Big5), (std::vector<std::string>{"光輝歲月.mp3", "Café.mp3"}));

    const std::vector<TaggedSong> songs(big5Songs().begin(), big5Songs().begin() + 8);
    TempDir &album = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        album.write(trackName(i), tagged(big5(songs[i].title)));
    EXPECT_EQ(previewedById3v2(album, TagEncoding::Auto), titlesOf(songs));

    // A frame that is text in no reading gives way to the ID3v1 title, in the folder's code page.
    TempDir &broken = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        broken.write(trackName(i), tagged("bad\x01title") + mp3WithSong(songs[i], "BIG5"));
    EXPECT_EQ(previewedById3v2(broken, TagEncoding::Auto), titlesOf(songs));
}

// A front end changes the setting between previews of one folder: no title read under one is kept for another, and
// a rename without a preview under "auto" still reads the whole folder first.
TEST_F(Big5Folders, TheSettingGoesFromPreviewToRename)
{
    const std::vector<TaggedSong> songs(big5Songs().begin(), big5Songs().begin() + 12);
    TempDir &dir = dirs.emplace_back();
    for (std::size_t i = 0; i < songs.size(); ++i)
        dir.write(trackName(i), mp3WithSong(songs[i], "BIG5"));
    Session session = previewedIn(dir, TagEncoding::Gbk);
    const std::vector<std::string> asGbk = session.table.List2;
    session.encoding = TagEncoding::Big5;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, titlesOf(songs));
    session.encoding = TagEncoding::Gbk;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, asGbk);

    Session unseen;
    unseen.workPath = dir.path();
    unseen.encoding = TagEncoding::Auto;
    listFiles(unseen, fs);
    renameConfirmed(unseen, fs);
    std::vector<std::string> expected = titlesOf(songs);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
}

TEST(TextCluesOf, FieldsTellTheirCodePage)
{
    struct Case
    {
        const char *what;
        std::string title;
        std::string artist;
        bool doubleByte;
        bool notGbk;
        bool notBig5;
        bool sampled;
    };
    const std::vector<Case> cases = {
        {.what = "ASCII",
         .title = "Yesterday",
         .artist = "Beatles",
         .doubleByte = false,
         .notGbk = false,
         .notBig5 = false,
         .sampled = false},
        {.what = "Big5 only",
         .title = big5("千千闕歌"),
         .artist = big5("陳慧嫻"),
         .doubleByte = true,
         .notGbk = true,
         .notBig5 = false,
         .sampled = true},
        {.what = "GBK only",
         .title = gbk("请你清楚"),
         .artist = "",
         .doubleByte = true,
         .notGbk = false,
         .notBig5 = true,
         .sampled = false},
        {.what = "both read it",
         .title = gbk("月亮"),
         .artist = "",
         .doubleByte = true,
         .notGbk = false,
         .notBig5 = false,
         .sampled = true},
        {.what = "neither",
         .title = "\xFF\xFF",
         .artist = big5("羅文"),
         .doubleByte = true,
         .notGbk = true,
         .notBig5 = true,
         .sampled = false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TextClues clues = cluesOf(c.title, c.artist, "");
        EXPECT_EQ(clues.doubleByte, c.doubleByte);
        EXPECT_EQ(clues.notGbk, c.notGbk);
        EXPECT_EQ(clues.notBig5, c.notBig5);
        EXPECT_EQ(!clues.sample.empty(), c.sampled);
    }
}

// The artist and album fields are cut as the title is: at the first NUL, without trailing blanks, and without a
// character begun by the field's last byte, whose second half belongs to the next field.
TEST(Id3v1Text, OtherFieldsAreCutAtTheirOwnEnds)
{
    const std::string artist = std::string(29, 'a') + "\xB0";
    const std::string album = big5("專輯") + std::string(4, ' ') + '\0' + "hidden";
    std::string tag = "TAG" + titleField("Title") + artist + titleField(album);
    tag.resize(128, '\0');
    const std::string file = mp3WithoutTag() + tag;
    TempDir dir;
    dir.write("a.mp3", file);
    PosixFileSystem fs;
    const SysResult<Folder> folder = fs.openFolder(dir.path());
    ASSERT_TRUE(folder);
    ReadSlot slot(fs);
    const SysResult<FileState> opened = slot.open(*folder, "a.mp3");
    ASSERT_TRUE(opened);
    Id3v1Text text;
    const SysResult<bool> found = readId3v1Text(slot, opened->size, text);
    ASSERT_TRUE(found);
    ASSERT_TRUE(*found);
    EXPECT_EQ(text.title, "Title");
    EXPECT_EQ(text.artist, std::string(29, 'a'));
    EXPECT_EQ(text.album, big5("專輯"));
    EXPECT_TRUE(slot.close());
}
