// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RESULT_H
#define KELVARO_ENGINE_RESULT_H

#include <cassert>
#include <optional>
#include <utility>

namespace kelvaro::engine {

// What a call on the file system gave when it gives nothing else: success, or the errno that stopped it.
// A file that fails is ordinary data here, never an exception.
class [[nodiscard]] SysStatus
{
public:
    SysStatus() = default;
    static SysStatus failure(int error) { return SysStatus(error); }

    explicit operator bool() const { return m_error == 0; }
    int error() const { return m_error; }

private:
    explicit SysStatus(int error) : m_error(error == 0 ? -1 : error) {}

    int m_error = 0;
};

// A value, or the errno that stopped the call that was to give it.
template <typename T> class [[nodiscard]] SysResult
{
public:
    SysResult(T value) : m_value(std::move(value)) {} // NOLINT(google-explicit-constructor): returned as is
    SysResult(SysStatus failed) : m_error(failed.error())
    {
        assert(m_error != 0);
    } // NOLINT(google-explicit-constructor)
    static SysResult failure(int error) { return SysResult(SysStatus::failure(error)); }

    explicit operator bool() const { return m_value.has_value(); }
    int error() const { return m_error; }
    SysStatus status() const { return m_value ? SysStatus() : SysStatus::failure(m_error); }

    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    int m_error = 0;
};

} // namespace kelvaro::engine

#endif
