// SPDX-License-Identifier: MIT
#include "engine/folderencoding.h"

#include "engine/session.h"

#include <array>
#include <memory>
#include <uchardet/uchardet.h>

namespace kelvaro::engine {

namespace {

// Far more text than the detector needs to be sure of an album, and a bound for a folder of a million files.
constexpr std::size_t kSampleBytes = std::size_t(64) * 1024;

// The code page the detector names for `text`; empty when it names none.
std::string detected(std::string_view text)
{
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), text.data(), text.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char *charset = uchardet_get_charset(detector.get());
    return charset != nullptr ? charset : "";
}

} // namespace

TextClues cluesOf(std::string_view title, std::string_view artist, std::string_view album)
{
    TextClues clues;
    const std::array<std::string_view, 3> fields{title, artist, album};
    for (const std::string_view field : fields) {
        if (!hasHighBytes(field))
            continue; // the same text in either code page
        clues.doubleByte = true;
        clues.notGbk = clues.notGbk || !isDefinedIn(CodePage::Gbk, field);
        clues.notBig5 = clues.notBig5 || !isDefinedIn(CodePage::Big5, field);
    }
    if (clues.doubleByte && !clues.notBig5) {
        for (const std::string_view field : fields) {
            if (hasHighBytes(field)) {
                clues.sample.append(field);
                clues.sample.push_back('\n');
            }
        }
    }
    return clues;
}

void Big5Recognition::add(const TextClues &clues)
{
    m_someNotGbk = m_someNotGbk || clues.notGbk;
    if (clues.notBig5) {
        m_someNotBig5 = true;
        std::string().swap(m_sample); // the folder is not Big5 whatever follows
        std::string().swap(m_gbkSample);
        m_seen.clear();
    }
    if (m_someNotBig5)
        return;
    m_sampleMissing = m_sampleMissing || clues.sampleDropped;
    // Each text once: an album's singer and album name on every file would outweigh its titles, and the detector
    // takes a short text said many times for GB18030.
    for (std::size_t start = 0; start < clues.sample.size() && m_sample.size() < kSampleBytes;) {
        const std::size_t end = clues.sample.find('\n', start);
        const std::string_view line = std::string_view(clues.sample).substr(start, end - start);
        if (!m_seen.contains(line)) {
            m_seen.emplace(line);
            m_sample.append(line);
            m_sample.push_back('\n');
            if (!clues.notGbk) {
                m_gbkSample.append(line);
                m_gbkSample.push_back('\n');
            }
        }
        start = end == std::string::npos ? clues.sample.size() : end + 1;
    }
}

bool Big5Recognition::recognised() const
{
    // A folder that could not be Big5 when its titles were kept, and may be now, stays as it was read until its
    // files are read again: some of its texts are no longer at hand.
    if (!mayBeBig5() || m_sampleMissing || detected(m_sample) != "BIG5")
        return false;
    // Texts that GBK reads too may be a GBK album's beside a Big5 one: if they read as GBK on their own, the folder
    // mixes both.
    return m_gbkSample.empty() || detected(m_gbkSample) != "GB18030";
}

ReadingNote readingNote(const FileTable &table, std::size_t row)
{
    if (row >= table.facts.size() || !table.facts[row].inScope)
        return ReadingNote::None;
    const FolderReading &reading = table.reading;
    switch (reading.setting) {
    case TagEncoding::Gbk:
        return reading.looksBig5 ? ReadingNote::LooksBig5 : ReadingNote::None;
    case TagEncoding::Big5:
        return ReadingNote::None;
    case TagEncoding::Auto:
        break;
    }
    if (reading.readAs == CodePage::Big5)
        return ReadingNote::ReadAsBig5;
    const RowFact &fact = table.facts[row];
    const bool notText = fact.status == RowStatus::NotText || fact.numberAlone == RowStatus::NotText;
    return notText ? ReadingNote::ReadAsGbk : ReadingNote::None;
}

} // namespace kelvaro::engine
