// SPDX-License-Identifier: MIT
#include "tests/support/big5album.h"

#include "tests/support/mp3file.h"

namespace kelvaro::testing {

namespace {

// Builds one song whose album is the artist's name followed by a fixed suffix, so songs by the
// same singer share one album; the title is moved in and the artist is copied twice.
TaggedSong song(std::string title, const std::string &artist)
{
    return {std::move(title), artist, artist + "精選"};
}

} // namespace

// The list is a function-local static, built once on the first call, and the reference returned
// stays valid for the rest of the program.
const std::vector<TaggedSong> &big5Songs()
{
    static const std::vector<TaggedSong> songs = {
        song("月亮代表我的心", "鄧麗君"),
        song("甜蜜蜜", "鄧麗君"),
        song("鐵血丹心", "羅文"),
        song("戀曲1990", "羅大佑"),
        song("晴天", "周杰倫"),
        song("簡單愛", "周杰倫"),
        song("流星雨", "F4"),
        song("千千闕歌", "陳慧嫻"),
        song("海闊天空", "Beyond"),
        song("光輝歲月", "Beyond"),
        song("真的愛你", "Beyond"),
        song("喜歡你", "Beyond"),
        song("吻別", "張學友"),
        song("一路上有你", "張學友"),
        song("忘情水", "劉德華"),
        song("紅日", "李克勤"),
        song("上海灘", "葉麗儀"),
        song("漫步人生路", "鄧麗君"),
        song("童年", "羅大佑"),
        song("橄欖樹", "齊豫"),
        song("小城故事", "鄧麗君"),
        song("何日君再來", "鄧麗君"),
        song("但願人長久", "王菲"),
        song("我只在乎你", "鄧麗君"),
        song("東風破", "周杰倫"),
        song("七里香", "周杰倫"),
        song("青花瓷", "周杰倫"),
        song("稻香", "周杰倫"),
        song("夜曲", "周杰倫"),
        song("聽海", "張惠妹"),
        song("味道", "辛曉琪"),
        song("月半小夜曲", "李克勤"),
        song("愛如潮水", "張信哲"),
        song("朋友", "周華健"),
        song("水手", "鄭智化"),
        song("恰似你的溫柔", "蔡琴"),
        song("外婆的澎湖灣", "潘安邦"),
        song("龍的傳人", "李建復"),
        song("酒干倘賣無", "蘇芮"),
        song("愛的代價", "張艾嘉"),
        song("後來", "劉若英"),
        song("十年", "陳奕迅"),
        song("浮誇", "陳奕迅"),
        song("單車", "陳奕迅"),
        song("紅豆", "王菲"),
        song("容易受傷的女人", "王菲"),
        song("小幸運", "田馥甄"),
        song("突然好想你", "五月天"),
        song("倔強", "五月天"),
        song("溫柔", "五月天"),
    };
    return songs;
}

// Each text goes through iconv and is then cut or NUL-padded to 30 bytes by titleField, so the
// result is always 90 bytes. A cut can split a multi-byte character. encoded throws when a text
// has no form in `encoding`.
std::string id3v1Fields(const TaggedSong &song, const char *encoding)
{
    return titleField(encoded(song.title, encoding)) + titleField(encoded(song.artist, encoding)) +
           titleField(encoded(song.album, encoding));
}

std::string mp3WithSong(const TaggedSong &song, const char *encoding)
{
    // With the 90 bytes of text fields, 128 - 3 - 90 = 35 NULs fill the year (4), comment (30) and
    // genre (1) bytes. The audio in front is mp3WithoutTag's default 1000 bytes.
    const std::string fields = id3v1Fields(song, encoding);
    // The year, comment and genre after the three text fields.
    return mp3WithoutTag() + "TAG" + fields + std::string(128 - 3 - fields.size(), '\0');
}

} // namespace kelvaro::testing
