// SPDX-License-Identifier: MIT
#include "engine/journal.h"

#include "engine/hex.h"
#include "engine/paths.h"
#include "engine/privatename.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kMagic = "kelvaro-journal";

// CRC-32 (the one of zlib and PNG), eight bytes a step: every line of a journal carries one.
std::uint32_t crc32(std::string_view text)
{
    // The eight tables are built once, on the first call. Table 0 is the byte-at-a-time table;
    // table k gives a byte's effect once k more bytes have followed it, so that eight lookups fold
    // in eight bytes.
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // One bit at a time: shift right, and XOR in the polynomial when a set bit falls out.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // Each table extends the one before by one zero byte: shift out the low byte and fold it
        // back in through table 0.
        for (std::size_t k = 1; k < 8; ++k)
            for (std::uint32_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    // Goes through unsigned char so that bytes of 0x80 and above are not sign-extended into the
    // high bits.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    // Starts at all ones and is inverted on return; empty text gives 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    std::size_t i = 0;
    // Eight bytes are taken as two little-endian words. Only the first word is XORed with the
    // 32-bit CRC. The first byte has seven bytes after it, so it is looked up in table 7, and the
    // last byte in table 0.
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint32_t low = crc ^ (byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        const std::uint32_t high = byte(i + 4) | byte(i + 5) << 8 | byte(i + 6) << 16 | byte(i + 7) << 24;
        crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
              tables[4][low >> 24] ^ tables[3][high & 0xFF] ^ tables[2][(high >> 8) & 0xFF] ^
              tables[1][(high >> 16) & 0xFF] ^ tables[0][high >> 24];
    }
    // The last 0 to 7 bytes go one at a time.
    for (; i < text.size(); ++i)
        crc = tables[0][(crc ^ byte(i)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The whole text must be the number. "12x", "" and "+1" give nullopt, as does any value out of
// range for Number. For an unsigned Number, so does "-1".
template <typename Number> std::optional<Number> numberOf(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Builds one line field by field, straight into its string: a pass writes two lines for every file it moves.
class LineWriter
{
public:
    // Only a hint for the reserve; the default fits the short lines.
    explicit LineWriter(std::size_t size = 64) { m_text.reserve(size); }

    // Every field after the first gets one space before it, so a record's fields are joined by
    // single spaces, as fieldsOf splits them.
    LineWriter &word(std::string_view text)
    {
        space();
        m_text += text;
        return *this;
    }
    template <typename Number> LineWriter &number(Number value)
    {
        space();
        // 24 characters hold any 64-bit integer with its sign, so to_chars cannot run short and
        // its error is not checked.
        std::array<char, 24> digits{};
        const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        m_text.append(digits.data(), end);
        return *this;
    }
    LineWriter &hex(std::string_view bytes)
    {
        space();
        appendHex(m_text, bytes);
        return *this;
    }
    // The record's checksum and the line end.
    std::string finish()
    {
        // " %08x\n" is 11 characters and the NUL, within 16. The CRC covers exactly the text that
        // line() checks: everything before the last space.
        std::array<char, 16> crc{};
        std::snprintf(crc.data(), crc.size(), " %08x\n", crc32(m_text));
        m_text += crc.data();
        // Moves the text out, so finish is called once per writer.
        return std::move(m_text);
    }

private:
    void space()
    {
        if (!m_text.empty())
            m_text += ' ';
    }

    std::string m_text;
};

// Splits at every space. Two spaces in a row give an empty field, and an empty record gives one
// empty field, so f[0] always exists for read(). Example: "end 3" gives "end" and "3".
std::vector<std::string_view> fieldsOf(std::string_view record)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start <= record.size();) {
        const std::size_t space = record.find(' ', start);
        // On the last field, space is npos, and substr clamps the over-long count to the rest of
        // the record.
        fields.push_back(record.substr(start, space - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return fields;
}

// Moved leaves the switch and takes the return after it, as any value outside the enum would.
const char *markText(MoveMark mark)
{
    switch (mark) {
    case MoveMark::Moved:
        break;
    case MoveMark::Kept:
        return "kept";
    case MoveMark::TwoNames:
        return "two";
    }
    return "moved";
}

// The inverse of markText. Any other word is nullopt, which mark() turns into Corrupt.
std::optional<MoveMark> markOf(std::string_view text)
{
    if (text == "moved")
        return MoveMark::Moved;
    if (text == "kept")
        return MoveMark::Kept;
    if (text == "two")
        return MoveMark::TwoNames;
    return std::nullopt;
}

// A name a journal may give a file: plain, with no NUL, and none of the names a pass parks a file under.
bool isSongName(std::string_view name)
{
    return isPlainName(name) && !isPrivateName(name);
}

// The other name of a mark: a plain name, which may be a private one.
bool isOtherName(std::string_view name)
{
    // Empty stands for a mark line of three fields, with no other name.
    return name.empty() || isPlainName(name);
}

// Reads one record into `pass`; the fault it shows, if any.
class RecordReader
{
public:
    explicit RecordReader(JournalPass &pass) : m_pass(pass) {}

    JournalFault read(const std::vector<std::string_view> &f, bool first)
    {
        if (first)
            return header(f);
        const bool v2 = m_pass.version >= 2;
        if (f[0] == "folder" && (f.size() == 4 || (v2 && f.size() == 5)))
            return folder(f);
        if (f[0] == "pass" && (f.size() == 2 || (v2 && f.size() == 3)))
            return pass(f);
        if (f[0] == "move" && f.size() == 8)
            return move(f);
        if (f[0] == "done" && (f.size() == 3 || f.size() == 4))
            return mark(f, false);
        // An undo of today writes back lines into a journal of any version.
        if (f[0] == "back" && f.size() == 2)
            return back(f);
        if (f[0] == "backdone" && (f.size() == 3 || f.size() == 4))
            return mark(f, true);
        if (f[0] == "end" && f.size() == 2) {
            // Set even when the count does not parse; the Corrupt fault stops the reading anyway.
            m_pass.ended = true;
            return numberOf<std::uint64_t>(f[1]) ? JournalFault::None : JournalFault::Corrupt;
        }
        if (f[0] == "undone" && f.size() == 2) {
            // The time field is not parsed.
            m_pass.undone = true;
            return JournalFault::None;
        }
        return JournalFault::Corrupt;
    }

private:
    JournalFault header(const std::vector<std::string_view> &f)
    {
        if (f.size() != 2 || f[0] != kMagic)
            return JournalFault::Corrupt;
        const std::optional<int> version = numberOf<int>(f[1]);
        if (!version || *version < 1)
            return JournalFault::Corrupt;
        m_pass.version = *version;
        // A newer version is still stored before Newer stops the reading.
        return *version > kJournalVersion ? JournalFault::Newer : JournalFault::None;
    }

    JournalFault folder(const std::vector<std::string_view> &f)
    {
        const std::optional<std::string> path = fromHex(f[1]);
        const auto device = numberOf<std::uint64_t>(f[2]);
        const auto inode = numberOf<std::uint64_t>(f[3]);
        // A version 1 folder line has no birth and gets -1, the same as a file system that keeps
        // none.
        const auto born = f.size() == 5 ? numberOf<std::int64_t>(f[4]) : std::optional<std::int64_t>(-1);
        // An empty path is refused: finish() takes an empty folder to mean the header never
        // arrived.
        if (!path || path->empty() || !device || !inode || !born)
            return JournalFault::Corrupt;
        m_pass.folder = *path;
        m_pass.folderIdentity.device = *device;
        m_pass.folderIdentity.inode = *inode;
        m_pass.folderIdentity.bornNs = *born;
        return JournalFault::None;
    }

    JournalFault pass(const std::vector<std::string_view> &f)
    {
        m_pass.passId = std::string(f[1]);
        // A version 1 pass line has no number and gets 0.
        const auto number = f.size() == 3 ? numberOf<std::uint64_t>(f[2]) : std::optional<std::uint64_t>(0);
        if (!number || !isPlainName(m_pass.passId))
            return JournalFault::Corrupt;
        m_pass.passNumber = *number;
        return JournalFault::None;
    }

    JournalFault move(const std::vector<std::string_view> &f)
    {
        const auto index = numberOf<std::uint64_t>(f[1]);
        const auto device = numberOf<std::uint64_t>(f[2]);
        const auto inode = numberOf<std::uint64_t>(f[3]);
        const auto size = numberOf<std::int64_t>(f[4]);
        const auto modified = numberOf<std::int64_t>(f[5]);
        std::optional<std::string> from = fromHex(f[6]);
        std::optional<std::string> to = fromHex(f[7]);
        // Move lines must come in order from 0 with no gaps or repeats. For example, the third
        // move line must carry index 2.
        if (!index || !device || !inode || !size || !modified || !from || !to || *index != m_pass.moves.size())
            return JournalFault::Corrupt;
        // The line parsed and its checksum matched, so a name that is not a song name is reported
        // apart from Corrupt.
        if (!isSongName(*from) || !isSongName(*to))
            return JournalFault::BadName;
        JournalMove &move = m_pass.moves.emplace_back();
        move.index = *index;
        move.from = std::move(*from);
        move.to = std::move(*to);
        move.file = {*device, *inode, *size, *modified};
        return JournalFault::None;
    }

    JournalFault back(const std::vector<std::string_view> &f)
    {
        const auto index = numberOf<std::uint64_t>(f[1]);
        if (!index || *index >= m_pass.moves.size())
            return JournalFault::Corrupt;
        JournalMove &move = m_pass.moves[*index];
        // An undo that stopped before this file may come back to it: each try begins afresh.
        move.undoTries = static_cast<std::uint8_t>(std::min(move.undoTries + 1, 255));
        // Clears the last try's mark so that this try's backdone can be recorded.
        move.undone.reset();
        return JournalFault::None;
    }

    // A pass's mark ("done"), or an undo's ("backdone"). A mark is written once, but a file left under two
    // names can be marked again once its second name is dropped.
    JournalFault mark(const std::vector<std::string_view> &f, bool undo)
    {
        const auto index = numberOf<std::uint64_t>(f[1]);
        const std::optional<MoveMark> mark = markOf(f[2]);
        // With three fields there is no other name. A fourth field that is not valid hexadecimal
        // gives nullopt and so Corrupt.
        std::optional<std::string> leftOver = f.size() == 4 ? fromHex(f[3]) : std::string();
        if (!index || *index >= m_pass.moves.size() || !mark || !leftOver)
            return JournalFault::Corrupt;
        JournalMove &move = m_pass.moves[*index];
        std::optional<MoveMark> &slot = undo ? move.undone : move.mark;
        // Moved or Kept is final, and only TwoNames may be replaced. A backdone with no back line
        // before it for that move is corrupt.
        if ((slot && *slot != MoveMark::TwoNames) || (undo && move.undoTries == 0))
            return JournalFault::Corrupt;
        if (!isOtherName(*leftOver))
            return JournalFault::BadName;
        slot = *mark;
        // Each mark overwrites it, so it holds the last mark's other name; a mark without one
        // empties it.
        move.leftOver = std::move(*leftOver);
        return JournalFault::None;
    }

    JournalPass &m_pass;
};

std::string markRecord(std::string_view word, std::uint64_t index, MoveMark mark, const std::string &leftOver)
{
    // Hexadecimal doubles the other name's length.
    LineWriter writer(40 + 2 * leftOver.size());
    writer.word(word).number(index).word(markText(mark));
    if (!leftOver.empty())
        writer.hex(leftOver);
    return writer.finish();
}

} // namespace

std::string journalLine(const std::string &record)
{
    // The record goes in as one word, so it must already be fields joined by single spaces; the
    // CRC is taken over all of it.
    return LineWriter(record.size() + 10).word(record).finish();
}

std::string headerLines(const std::string &folder, const FileState &folderIdentity, const std::string &passId,
                        std::uint64_t passNumber)
{
    // Three lines, each with its own checksum. They are always written at the current version, so
    // the folder line carries a birth and the pass line a number.
    return LineWriter().word(kMagic).number(kJournalVersion).finish() +
           LineWriter(80 + 2 * folder.size())
               .word("folder")
               .hex(folder)
               .number(folderIdentity.device)
               .number(folderIdentity.inode)
               .number(folderIdentity.bornNs)
               .finish() +
           LineWriter().word("pass").word(passId).number(passNumber).finish();
}

std::string moveLine(const JournalMove &move)
{
    return moveLine(move.index, move.file, move.from, move.to);
}

std::string moveLine(std::uint64_t index, const RenamedFile &file, std::string_view from, std::string_view to)
{
    // 96 covers the word, six numbers and the checksum; the names double in hexadecimal.
    return LineWriter(96 + 2 * (from.size() + to.size()))
        .word("move")
        .number(index)
        .number(file.device)
        .number(file.inode)
        .number(file.size)
        .number(file.modifiedNs)
        .hex(from)
        .hex(to)
        .finish();
}

std::string markLine(std::uint64_t index, MoveMark mark, const std::string &leftOver)
{
    return markRecord("done", index, mark, leftOver);
}

std::string backLine(std::uint64_t index)
{
    return LineWriter().word("back").number(index).finish();
}

std::string backMarkLine(std::uint64_t index, MoveMark mark, const std::string &leftOver)
{
    return markRecord("backdone", index, mark, leftOver);
}

std::string endLine(std::uint64_t moves)
{
    return LineWriter().word("end").number(moves).finish();
}

std::string undoneLine(std::int64_t nowNs)
{
    return LineWriter().word("undone").number(nowNs).finish();
}

bool JournalParser::feed(std::string_view bytes)
{
    while (!m_failed && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        // Checked before anything is kept: the piece held so far plus this piece up to its
        // newline, or all of it when it has none. Example: 8000 bytes held and a newline at 500
        // gives 8500 > 8448, so Corrupt.
        if (m_partial.size() + std::min(end, bytes.size()) > kMaxJournalLine) {
            // line() is never called here, so the count is advanced for badLine to name the
            // refused line.
            ++m_number;
            fail(JournalFault::Corrupt);
            break;
        }
        // No line end yet: keep the bytes for the next piece. If the text ends here, finish()
        // ignores them.
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            break;
        }
        // A line that lies within one piece is read in place, without a copy.
        if (m_partial.empty()) {
            line(bytes.substr(0, end));
        } else {
            m_partial.append(bytes.substr(0, end));
            line(m_partial);
            m_partial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
    return !m_failed;
}

bool JournalParser::line(std::string_view full)
{
    ++m_number;
    // The checksum follows the last space. A line with no space at all stays Corrupt.
    const std::size_t space = full.rfind(' ');
    const std::string_view record = space == std::string_view::npos ? full : full.substr(0, space);
    std::array<char, 16> crc{};
    // Lower-case digits, as finish() writes them, so an upper-case checksum does not match.
    std::snprintf(crc.data(), crc.size(), "%08x", crc32(record));
    JournalFault fault = JournalFault::Corrupt;
    if (space != std::string_view::npos && full.substr(space + 1) == crc.data())
        fault = RecordReader(m_reading.pass).read(fieldsOf(record), m_number == 1);
    if (fault != JournalFault::None)
        fail(fault);
    return !m_failed;
}

void JournalParser::fail(JournalFault fault)
{
    m_reading.fault = fault;
    m_reading.badLine = m_number;
    // Once set, feed takes nothing more and returns false, so only the first fault and its line
    // are kept.
    m_failed = true;
    m_partial.clear();
}

JournalReading JournalParser::finish()
{
    // No pass or folder line was read: an empty text, or one cut off inside the header. A fault
    // found earlier is left as it is.
    if (!m_failed && (m_reading.pass.passId.empty() || m_reading.pass.folder.empty()))
        m_reading.fault = JournalFault::HeaderCut;
    return std::move(m_reading);
}

JournalReading readJournal(std::string_view text)
{
    JournalParser parser;
    // The result of feed is not needed, since finish() carries any fault.
    parser.feed(text);
    return parser.finish();
}

} // namespace kelvaro::engine
