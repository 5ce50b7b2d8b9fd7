// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_OUTPUT_H
#define KELVARO_CLI_OUTPUT_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kelvaro::cli {

// One folder's block of standard output, written a few pages at a time: a folder of a million files is
// never held as one text. The separator goes before the block's first piece when an earlier block was
// written; `beforeWriting` is called once, before anything is written.
class Output
{
public:
    Output(std::ostream &out, std::string_view separator, bool &printedBlock, std::function<void()> beforeWriting);
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // The text gathered so far: append to it, then call spill().
    std::string &text() { return m_text; }
    // Writes the gathered text once it is worth a write. Returns false once standard output has failed:
    // nothing more need be made.
    bool spill();
    // Writes the rest. Returns false when standard output failed at any point.
    bool finish();

private:
    static constexpr std::size_t kPiece = std::size_t(1) << 16;

    void write();

    std::ostream &m_out;
    std::string_view m_separator;
    bool &m_printedBlock;
    std::function<void()> m_beforeWriting;
    bool m_started = false; // this block has written its first piece
    bool m_failed = false;
    std::string m_text;
};

} // namespace kelvaro::cli

#endif
