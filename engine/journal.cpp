// SPDX-License-Identifier: MIT
#include "engine/journal.h"

#include "engine/paths.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kMagic = "kelvaro-journal";
constexpr std::string_view kPrivatePrefix = ".kelvaro-";

std::uint32_t crc32(std::string_view text)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : text)
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::string hexOf(std::string_view bytes)
{
    static constexpr std::string_view digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

std::optional<std::string> bytesOf(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2)
            return std::nullopt;
        out += static_cast<char>(value);
    }
    return out;
}

template <typename Number> std::optional<Number> numberOf(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string line(const std::string &record)
{
    std::array<char, 16> crc{};
    std::snprintf(crc.data(), crc.size(), "%08x", crc32(record));
    return record + " " + crc.data() + "\n";
}

std::vector<std::string_view> fieldsOf(std::string_view record)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start <= record.size();) {
        const std::size_t space = record.find(' ', start);
        fields.push_back(record.substr(start, space - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return fields;
}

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

// Reads one record into `pass`; the fault it shows, if any.
class RecordReader
{
public:
    explicit RecordReader(JournalPass &pass) : m_pass(pass) {}

    JournalFault read(const std::vector<std::string_view> &f, bool first)
    {
        if (first)
            return header(f);
        if (f[0] == "folder" && f.size() == 4)
            return folder(f);
        if (f[0] == "pass" && f.size() == 2) {
            m_pass.id = std::string(f[1]);
            return m_pass.id.empty() ? JournalFault::Corrupt : JournalFault::None;
        }
        if (f[0] == "move" && f.size() == 8)
            return move(f);
        if (f[0] == "done" && (f.size() == 3 || f.size() == 4))
            return done(f);
        if (f[0] == "end" && f.size() == 2) {
            m_pass.ended = true;
            return numberOf<std::uint64_t>(f[1]) ? JournalFault::None : JournalFault::Corrupt;
        }
        if (f[0] == "undone" && f.size() == 2) {
            m_pass.undone = true;
            return JournalFault::None;
        }
        return JournalFault::Corrupt;
    }

private:
    static JournalFault header(const std::vector<std::string_view> &f)
    {
        if (f.size() != 2 || f[0] != kMagic)
            return JournalFault::Corrupt;
        const std::optional<int> version = numberOf<int>(f[1]);
        if (!version)
            return JournalFault::Corrupt;
        return *version > kJournalVersion ? JournalFault::Newer : JournalFault::None;
    }

    JournalFault folder(const std::vector<std::string_view> &f)
    {
        const std::optional<std::string> path = bytesOf(f[1]);
        const auto device = numberOf<std::uint64_t>(f[2]);
        const auto inode = numberOf<std::uint64_t>(f[3]);
        if (!path || !device || !inode)
            return JournalFault::Corrupt;
        m_pass.folder = *path;
        m_pass.folderDevice = *device;
        m_pass.folderInode = *inode;
        return JournalFault::None;
    }

    JournalFault move(const std::vector<std::string_view> &f)
    {
        JournalMove move;
        const auto seq = numberOf<std::uint64_t>(f[1]);
        const auto device = numberOf<std::uint64_t>(f[2]);
        const auto inode = numberOf<std::uint64_t>(f[3]);
        const auto size = numberOf<std::int64_t>(f[4]);
        const auto modified = numberOf<std::int64_t>(f[5]);
        std::optional<std::string> from = bytesOf(f[6]);
        std::optional<std::string> to = bytesOf(f[7]);
        if (!seq || !device || !inode || !size || !modified || !from || !to || *seq != m_pass.moves.size())
            return JournalFault::Corrupt;
        if (!isPlainName(*from) || !isPlainName(*to))
            return JournalFault::LeavesFolder;
        m_pass.moves.push_back(
            {*seq, std::move(*from), std::move(*to), *device, *inode, *size, *modified, std::nullopt, {}});
        return JournalFault::None;
    }

    JournalFault done(const std::vector<std::string_view> &f)
    {
        const auto seq = numberOf<std::uint64_t>(f[1]);
        const std::optional<MoveMark> mark = markOf(f[2]);
        std::optional<std::string> leftOver = f.size() == 4 ? bytesOf(f[3]) : std::string();
        if (!seq || *seq >= m_pass.moves.size() || !mark || !leftOver || m_pass.moves[*seq].mark)
            return JournalFault::Corrupt;
        if (!leftOver->empty() && !isPlainName(*leftOver))
            return JournalFault::LeavesFolder;
        m_pass.moves[*seq].mark = *mark;
        m_pass.moves[*seq].leftOver = std::move(*leftOver);
        return JournalFault::None;
    }

    JournalPass &m_pass;
};

} // namespace

std::string privateName(std::string_view id, std::uint64_t seq, char use)
{
    return std::string(kPrivatePrefix) + std::string(id) + "-" + use + std::to_string(seq);
}

bool isPrivateName(std::string_view name)
{
    return name.starts_with(kPrivatePrefix);
}

std::string journalLine(const std::string &record)
{
    return line(record);
}

std::string headerLines(const std::string &folder, const FileState &folderIdentity, const std::string &id)
{
    return line(std::string(kMagic) + " " + std::to_string(kJournalVersion)) +
           line("folder " + hexOf(folder) + " " + std::to_string(folderIdentity.device) + " " +
                std::to_string(folderIdentity.inode)) +
           line("pass " + id);
}

std::string moveLine(const JournalMove &move)
{
    return line("move " + std::to_string(move.seq) + " " + std::to_string(move.device) + " " +
                std::to_string(move.inode) + " " + std::to_string(move.size) + " " + std::to_string(move.modifiedNs) +
                " " + hexOf(move.from) + " " + hexOf(move.to));
}

std::string markLine(std::uint64_t seq, MoveMark mark, const std::string &leftOver)
{
    std::string record = "done " + std::to_string(seq) + " " + markText(mark);
    if (!leftOver.empty())
        record += " " + hexOf(leftOver);
    return line(record);
}

std::string endLine(std::uint64_t moves)
{
    return line("end " + std::to_string(moves));
}

std::string undoneLine(std::int64_t nowNs)
{
    return line("undone " + std::to_string(nowNs));
}

bool JournalParser::feed(std::string_view bytes)
{
    while (!m_failed && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            break;
        }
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
    const std::size_t space = full.rfind(' ');
    const std::string_view record = space == std::string_view::npos ? full : full.substr(0, space);
    std::array<char, 16> crc{};
    std::snprintf(crc.data(), crc.size(), "%08x", crc32(record));
    JournalFault fault = JournalFault::Corrupt;
    if (space != std::string_view::npos && full.substr(space + 1) == crc.data())
        fault = RecordReader(m_reading.pass).read(fieldsOf(record), m_number == 1);
    if (fault != JournalFault::None) {
        m_reading.fault = fault;
        m_reading.badLine = m_number;
        m_failed = true;
    }
    return !m_failed;
}

JournalReading JournalParser::finish()
{
    // A pass killed before its header was out leaves nothing to undo.
    if (!m_failed && m_number > 0 && (m_reading.pass.id.empty() || m_reading.pass.folder.empty()))
        m_reading.fault = JournalFault::Corrupt;
    return std::move(m_reading);
}

JournalReading readJournal(std::string_view text)
{
    JournalParser parser;
    parser.feed(text);
    return parser.finish();
}

} // namespace kelvaro::engine
