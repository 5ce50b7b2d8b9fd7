// SPDX-License-Identifier: MIT
#include "tests/support/mp3file.h"

#include <iconv.h>
#include <stdexcept>

namespace kelvaro::testing {

std::string encoded(std::string_view utf8, const char *encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no converter to ") + encoding);
    std::string in(utf8);
    std::string out(in.size() * 4 + 4, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("text has no ") + encoding + " form");
    out.resize(out.size() - outLeft);
    return out;
}

std::string gbk(std::string_view utf8)
{
    return encoded(utf8, "CP936");
}

std::string titleField(std::string_view title, char pad)
{
    std::string field(title.substr(0, 30));
    field.resize(30, pad);
    return field;
}

std::string mp3WithoutTag(std::size_t audioBytes)
{
    std::string audio;
    audio.reserve(audioBytes);
    for (std::size_t i = 0; i < audioBytes; ++i)
        audio.push_back(static_cast<char>(i % 4 == 0 ? 0xFF : 0x11 + (i % 7)));
    return audio;
}

std::string mp3WithTag(std::string_view field, std::size_t audioBytes, char rest)
{
    if (field.size() != 30)
        throw std::invalid_argument("title field must be 30 bytes");
    std::string data = mp3WithoutTag(audioBytes);
    data += "TAG";
    data += field;
    data.append(128 - 3 - 30, rest);
    return data;
}

} // namespace kelvaro::testing
