#!/usr/bin/env bash
# Writes the fuzzers' seed inputs: the shapes of file and text that the reader's rules turn on, so that
# fuzzing starts beside every edge instead of having to find "TAG" first. Run it again after changing it;
# inputs added to the folders by hand stay.
set -euo pipefail
cd "$(dirname "$0")"

# n copies of the string s.
repeat() { local out=''; for ((i = 0; i < $1; i++)); do out+=$2; done; printf '%s' "$out"; }

# Audio-like filler without the bytes of "TAG": an MP3 frame header over and over.
filler() { repeat "$(($1 / 4))" $'\xFF\xFB\x90\x64'; }

ge=$'\xB8\xE8' # 歌 in code page 936
qu=$'\xC7\xFA' # 曲

nuls() { head -c "$1" /dev/zero; }
rest() { repeat "$1" x; } # the tag's fields after the title, read only as the title read's overrun

# Each file is filler, then "TAG", the 30-byte title field and 95 more bytes: a standard tag.
songs=songname_fuzzer
mkdir -p "$songs"
{ filler 200; printf 'TAG%s' "$ge$qu"; nuls 26; rest 95; } >"$songs/gbk-title-nul-padded"
{ filler 200; printf 'TAGa?b:c*d'; repeat 23 ' '; rest 95; } >"$songs/removed-chars-space-padded"
{ filler 200; printf 'TAG'; repeat 15 "$ge"; rest 95; } >"$songs/fifteen-double-byte"
# The field's last byte leads a character whose partner is the first byte after the field.
{ filler 200; printf 'TAGa'; repeat 14 "$ge"; printf '\xB0\xA1'; rest 94; } >"$songs/field-ends-in-lead-byte"
{ filler 200; printf 'TAG'; nuls 30; rest 95; } >"$songs/empty-title"
{ filler 200; printf 'TAG\0abc'; nuls 26; rest 95; } >"$songs/nul-first"
filler 400 >"$songs/no-tag"
{ printf 'TAGSong'; repeat 194 ' '; } >"$songs/201-bytes"
{ printf 'TAGSong'; repeat 193 ' '; } >"$songs/200-bytes"
{ filler 300; printf 'TAG'; } >"$songs/tag-at-the-very-end"
{ filler 300; printf 'TAGFake'; filler 20; printf 'TAGReal'; repeat 26 ' '; rest 95; } >"$songs/tag-in-audio-first"
# Without a standard tag, a marker in the audio still counts.
{ filler 300; printf 'TAGEarly'; nuls 170; } >"$songs/tag-in-audio-only"
# A gain tool's APEv2 footer, whose "APETAGEX" lies in the window before the standard tag.
{ filler 300; printf 'APETAGEX'; nuls 24; printf 'TAGReal'; nuls 26; rest 95; } >"$songs/ape-footer-before-tag"
# mutagen's APEv2 tag after the standard tag, with a header and without one (APEv1): its footer ends the
# file, and the standard tag stands right before the APE tag. Version 2000, size 51 (the item and the footer),
# one item "Title" = "Other".
apeItem() { printf '\x05\0\0\0\0\0\0\0Title\0Other'; }
apePart() { printf 'APETAGEX\xD0\x07\0\0\x33\0\0\0\x01\0\0\0\0\0\0%s' "$1"; nuls 8; }
{ filler 200; printf 'TAGReal'; nuls 26; rest 95; apePart $'\xA0'; apeItem; apePart $'\x80'; } >"$songs/ape-after-tag"
{ filler 200; printf 'TAGReal'; nuls 26; rest 95; apeItem; apePart $'\0'; } >"$songs/apev1-after-tag"
# Titles that are not text: an undefined pair, a tab inside.
{ filler 200; printf 'TAGa\x81\x20z'; nuls 26; rest 95; } >"$songs/undefined-pair"
{ filler 200; printf 'TAGa\tb'; nuls 27; rest 95; } >"$songs/tab-inside"
# A lead byte as the field's 30th byte with a NUL right after its partner.
{ filler 200; printf 'TAG'; repeat 29 a; printf '\xB8\xE8'; nuls 94; } >"$songs/lead-byte-then-nul"

texts=gbk_fuzzer
mkdir -p "$texts"
printf '%s' "$ge$qu" >"$texts/gbk"
printf '歌曲' >"$texts/utf8"
printf '07 %s-abc' "$ge$qu" >"$texts/mixed"
printf 'ab\xB8' >"$texts/lead-byte-at-end"
printf 'a\x81\x20z\xFF\x80' >"$texts/undefined-bytes"
printf '\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE6\xAD' >"$texts/not-utf8"
printf 'x\xF0\x9F\x8E\xB5y' >"$texts/four-byte-utf8"

# The ID3v2 seeds are written by the tests' tag generator, built with the ci preset.
root=../..
(cd "$root" && cmake --preset ci >/dev/null && cmake --build --preset ci --target id3v2_seeds >/dev/null)
tags=id3v2_fuzzer
mkdir -p "$tags"
"$root/build/ci/tests/support/id3v2_seeds" "$tags"
