// SPDX-License-Identifier: MIT
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelvaro::testing {

TempDir::TempDir(const std::string &base)
{
    // An empty base means the system's temporary directory; a given base must already exist for
    // mkdtemp to succeed.
    std::string root = base.empty() ? std::filesystem::temp_directory_path().string() : base;
    std::string pattern = root + "/kelvaro-XXXXXX";
    // mkdtemp overwrites the six X characters in place with a unique suffix and creates the
    // folder. On failure the constructor throws, so no destructor runs and nothing is removed.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed under " + root);
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps remove_all from throwing out of the destructor; a folder that
    // is already gone or cannot be removed is left as it is.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const
{
    const std::string full = file(name);
    // trunc replaces an earlier file of the same name; binary keeps the bytes unchanged.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + full);
    return full;
}

std::vector<std::string> TempDir::names() const
{
    std::vector<std::string> result;
    for (const auto &entry : std::filesystem::directory_iterator(m_path))
        result.push_back(entry.path().filename().string());
    // std::string compares characters as unsigned char, so the list comes out in byte order and
    // does not depend on the order the directory lists them in.
    std::sort(result.begin(), result.end());
    return result;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kelvaro::testing
