// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_TEMPDIR_H
#define KELVARO_TESTS_TEMPDIR_H

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::testing {

// A fresh folder, removed with everything in it when the object goes.
class TempDir
{
public:
    explicit TempDir(const std::string &base = {});
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + "/" + std::string(name); }
    // Writes `bytes` to `name` inside the folder and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const;
    // The names directly in the folder, sorted by byte value.
    std::vector<std::string> names() const;

private:
    std::string m_path;
};

std::string readFile(const std::string &path);

} // namespace kelvaro::testing

#endif
