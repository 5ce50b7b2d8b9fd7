// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include <ostream>
#include <utility>

namespace kelvaro::cli {

Output::Output(std::ostream &out, std::string_view separator, bool &printedBlock, std::function<void()> beforeWriting)
    : m_out(out), m_separator(separator), m_printedBlock(printedBlock), m_beforeWriting(std::move(beforeWriting))
{
}

bool Output::spill()
{
    // Text is held until it reaches kPiece (64 KiB), so a small block goes out in one write at
    // finish().
    if (m_text.size() >= kPiece)
        write();
    return !m_failed;
}

bool Output::finish()
{
    write();
    return !m_failed;
}

void Output::write()
{
    // An empty block calls nothing and writes no separator; after a failure, gathered text is
    // dropped so it cannot pile up.
    if (m_text.empty() || m_failed) {
        m_text.clear();
        return;
    }
    if (!m_started) {
        m_beforeWriting();
        if (m_printedBlock)
            m_out << m_separator;
    }
    m_started = true;
    m_printedBlock = true;
    m_out << m_text;
    m_out.flush();
    // Once set, m_failed stays true, so later pieces are discarded.
    m_failed = !m_out;
    m_text.clear();
}

} // namespace kelvaro::cli
