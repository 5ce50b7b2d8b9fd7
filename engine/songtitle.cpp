// SPDX-License-Identifier: MIT
#include "engine/songtitle.h"

#include "engine/codepage.h"

#include <algorithm>
#include <optional>

namespace kelvaro::engine {

namespace {

bool isErrChar(char c)
{
    return c == '?' || c == ':' || c == '*';
}

// A title that is not text gives no name: a character its code page does not define would become U+FFFD,
// and a control character before the trailing blanks would go into the name as it is.
bool isText(std::string_view title)
{
    const std::string_view kept = title.substr(0, rightSpaceEnd(title));
    return std::none_of(kept.begin(), kept.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == '\x7F'; });
}

} // namespace

SongTitle titleFromGbk(std::string_view bytes)
{
    return titleFromCodePage(bytes, CodePage::Gbk);
}

SongTitle titleFromCodePage(std::string_view bytes, CodePage page)
{
    std::optional<std::string> decoded = decodeStrict(page, bytes);
    if (!decoded)
        return {{}, TitleKind::NotText};
    return titleFromText(std::move(*decoded));
}

SongTitle titleFromText(std::string text)
{
    std::erase_if(text, isErrChar);
    if (!isText(text))
        return {{}, TitleKind::NotText};
    const TitleKind kind = text.empty() ? TitleKind::Empty : TitleKind::Title;
    return {std::move(text), kind};
}

std::string CutErrChar(std::string_view x)
{
    std::string result(x);
    std::erase_if(result, isErrChar);
    return result;
}

std::string cut_right_space(std::string_view in_string)
{
    return std::string(in_string.substr(0, rightSpaceEnd(in_string)));
}

std::size_t rightSpaceEnd(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return end;
}

} // namespace kelvaro::engine
