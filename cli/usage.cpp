// SPDX-License-Identifier: MIT
#include "cli/usage.h"

#include "cli/messages.h"

namespace kelvaro::cli {

// Builds the whole help text as one string, so the caller prints it in a single write. Every
// option, default and exit status described here is plain text, and nothing checks it against the
// argument parser. Any change to an option or a status code must be made here by hand as well.
std::string usage()
{
    // The raw literal starts right after R"(, so the text begins with "Usage:" and no blank line.
    // It ends with a newline before )", so the last line is terminated. The continuation lines use
    // 19 spaces to line up under the first option after "Usage: kelvaro-cli ". The other forms use
    // 7 spaces to line up under "Usage: ".
    return R"(Usage: kelvaro-cli [--number none|old|seq] [--id3v2] [--encoding gbk|big5|auto]
                   [--select NAME]... [-r|--recursive] [-j N|--jobs N] [--rename [--yes]]
                   [--json] [--] FOLDER...
       kelvaro-cli --undo [--yes] [-r|--recursive] [-j N|--jobs N] [--json] [--] FOLDER...
       kelvaro-cli --help | --version

Renames the MP3 files of each FOLDER to the song titles of their ID3v1 tags (GBK text, or Big5).
Without --rename it only shows each file's name beside the name it would get.
Each folder is a work folder of its own, with its own table, numbering and counts; folders are
taken in natural order of their paths. With several folders or --recursive, each table has the
folder as its heading, and folders without MP3 files are left out.

  --number MODE   what to put in front of each title:
                    none  nothing (default)
                    old   the two characters before ".mp3" in the old name
                    seq   a running number: 01, 02, ... (counted per folder)
  --id3v2         take a file's title from its ID3v2 tag when it has one (Latin-1 text read
                  as --encoding says), else from its ID3v1 tag
  --encoding CODE the code page of the tags' text (ID3v1, and ID3v2 text marked Latin-1):
                    gbk   Simplified Chinese (default)
                    big5  Traditional Chinese
                    auto  each folder as Big5 when its tags are recognised as Big5, else as GBK:
                          some of its ID3v1 text is not GBK, all of it is Big5, uchardet names
                          Big5 for it, and its texts GBK reads too do not look like GBK alone
                  With gbk, each file of a folder recognised as Big5 says so in its reason;
                  with auto, each file of a folder read as Big5 says so, and in a folder read
                  as GBK each file whose title is not text.
  --select NAME   take only the file NAME of FOLDER; repeat for more files. Needs exactly one
                  FOLDER and no --recursive. Without it every MP3 file is taken.
  -r, --recursive each FOLDER and every folder below it; links to folders are not followed
                  and hidden folders (.name) are skipped
  -j, --jobs N    work on N folders at a time (default: 16, or the number of processors
                  if more: folders wait on their disk or share more than on processors);
                  the output is the same for any N
  --rename        rename the files; on a terminal, shows the names first and asks once
                  for the whole run. A file gets the name it was shown, and only while it is
                  still as it was then. Prints each file it moved, old name beside new, and
                  the counts.
  --undo          take back the last rename of each FOLDER not yet taken back: shows each
                  new name beside the old one, asks like --rename, and moves each file back
                  only while it is the file that was renamed and its old name is free.
                  Files left where they were are offered again by the next --undo, before
                  it goes one rename further back.
  --yes           confirm without asking; needed when standard input is not a terminal
  --json          one JSON object per line: {"name": ..., "preview": ...} for each file;
                  a rename or an undo first gives {"name", "new_name", "status", "reason"}
                  for each file it took, then {"processed": N, "renamed": M} (an undo:
                  "restored"), then, after a rename, the folder as it is now.
                  With several folders or --recursive every object starts with "folder".
                  Text is UTF-8; a name that is not UTF-8 is shown decoded as GBK, and its exact
                  bytes follow in "name_hex" (lower-case hex), likewise "preview_hex",
                  "new_name_hex" and "folder_hex": pass those bytes to --select to name the
                  file. In a preview, a row that would not be renamed, or whose tags' code
                  page is worth a word, carries its "reason".
  -h, --help      show this help
  --version       show the version
  --              end of the options: every argument after it is a FOLDER

Each file in scope that was not renamed is named on standard error with the reason:
  kelvaro-cli: '3.mp3' not renamed: the file has no tag
A preview names each file in scope that would not be renamed in the same way, as
  kelvaro-cli: '3.mp3' would not be renamed: the file has no tag
and a file whose tags' code page is worth a word (see --encoding) says it after "; ", or as
  kelvaro-cli: '4.mp3' would be renamed: read as Big5: the tags look like Big5 ...
(with --json the reason is in the row instead). A preview exits 0 all the same. On a
terminal, a progress line appears on standard error when a run takes longer than a second.

Every rename is written to a journal before a file is moved, in $XDG_STATE_HOME/kelvaro
(~/.local/state/kelvaro by default, a folder of yours no one else may write to); --undo
reads it, also after a run that was killed. One rename or undo of a folder runs at a time:
another is told the folder is busy. Ctrl-C (SIGINT) or SIGTERM lets the file in hand
finish, closes the journal and reports what was done.

Exit status:
  0    done
  1    some file in scope was not renamed (or moved back), renaming was declined, a folder
       was busy, a journal could not be written or was refused, or some folder could not
       be read in full (named on standard error)
  2    bad arguments, no FOLDER could be read, or standard output could not be written
  130  stopped by SIGINT, 143 by SIGTERM, after what was done was reported
)";
}

// Builds the one-line --version text: the program name, one space and the build's version, ending
// in a newline so it can be written as is.
std::string versionLine()
{
    // " " KELVARO_VERSION "\n" is joined by adjacent-literal concatenation at compile time.
    // KELVARO_VERSION must therefore be a string-literal macro defined by the build, or this line
    // does not compile. std::string(kProgram) comes first so that operator+ has a std::string on
    // its left.
    return std::string(kProgram) + " " KELVARO_VERSION "\n";
}

} // namespace kelvaro::cli
