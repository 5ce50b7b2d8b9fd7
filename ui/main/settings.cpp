// SPDX-License-Identifier: MIT
#include "ui/main/settings.h"

#include "engine/gbk.h"
#include "engine/homefolder.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace kelvaro::ui {

namespace {

const QString kApplication = QStringLiteral("Kelvaro");
const QString kSection = QStringLiteral("setting");
const QString kLastPathKey = QStringLiteral("lastpath");
const QString kAddNumberKey = QStringLiteral("addnumber");
const QString kConvertAllKey = QStringLiteral("ConvertAll");
const QString kId3v2Key = QStringLiteral("id3v2");
const QString kEncodingKey = QStringLiteral("encoding");
// The item counts of the numbering and scope menus: a stored index must be below them, or it reads
// as item 0.
constexpr int kNumberingItems = 3;
constexpr int kScopeItems = 2;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only spaces and tabs are trimmed, from both ends.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Section "setting" of the tool's INI file.
class Store
{
public:
    // The same name is given as organization and application; beginGroup puts every key read or
    // written below under the "setting" section.
    Store() : m_settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication)
    {
        m_settings.beginGroup(kSection);
    }

    QVariant value(const QString &key) const { return m_settings.value(key); }
    void setValue(const QString &key, const QVariant &value) { m_settings.setValue(key, value); }

private:
    QSettings m_settings;
};

QString asText(const QVariant &value)
{
    // INI parsing turns an unquoted comma of a hand-edited value into a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    // Any other type, such as a plain string, is converted by QVariant.
    return value.toString();
}

std::string readPath(const Store &store)
{
    const QVariant value = store.value(kLastPathKey);
    // A missing key gives the home folder. A byte array comes back with its exact bytes; text
    // comes back as UTF-8.
    if (!value.isValid())
        return engine::homeFolder();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return asText(value).toStdString();
}

void writePath(Store &store, const std::string &bytes)
{
    // Non-UTF-8 bytes go in as a QByteArray, so QSettings keeps them byte for byte instead of as
    // text.
    if (engine::isValidUtf8(bytes))
        store.setValue(kLastPathKey, QString::fromStdString(bytes));
    else
        store.setValue(kLastPathKey, QByteArray::fromStdString(bytes));
}

int readMenuIndex(const Store &store, const QString &key, int itemCount)
{
    const QVariant value = store.value(key);
    // A missing key is item 0, the same as a damaged one.
    return value.isValid() ? storedMenuIndex(asText(value).toStdString(), itemCount) : 0;
}

// A switch has no older store to stay readable for: only the exact "1" the tool writes turns it on.
bool readSwitch(const Store &store, const QString &key)
{
    const QVariant value = store.value(key);
    return value.isValid() && asText(value) == QStringLiteral("1");
}

// Also a new key: only the exact names the tool writes count, and anything else is the GBK every store meant
// before the key was there.
engine::TagEncoding readEncoding(const Store &store)
{
    const QVariant value = store.value(kEncodingKey);
    if (!value.isValid())
        return engine::TagEncoding::Gbk;
    return engine::parseTagEncoding(asText(value).toStdString()).value_or(engine::TagEncoding::Gbk);
}

QString encodingName(engine::TagEncoding encoding)
{
    const std::string_view name = engine::tagEncodingName(encoding);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

int storedMenuIndex(std::string_view text, int itemCount)
{
    // Worked case: " +2.00 " with 3 items trims to "+2.00", drops the sign, reads 2, skips ".00"
    // and returns 2.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The digits are checked against itemCount as they are read, so a long run of digits returns 0
    // before the value can grow large.
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= itemCount)
            return 0;
    }
    // No digit at all, as in "", "+" or ".5", names item 0.
    if (i == 0)
        return 0;
    // A dot may be followed only by zeros, so "2." and "2.000" read as 2, while "2.5" stops at the
    // "5".
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] == '0'; ++i) {
        }
    }
    // Text left after the digits, or a negative number other than zero, names item 0; "-0" is
    // allowed.
    if (i != text.size() || (negative && value != 0))
        return 0;
    return static_cast<int>(value);
}

void Settings::load()
{
    const Store store;
    lastPath = readPath(store);
    // readMenuIndex returns 0 to kNumberingItems - 1, and that number is cast straight to the
    // enum.
    numbering = static_cast<engine::Numbering>(readMenuIndex(store, kAddNumberKey, kNumberingItems));
    scope = static_cast<engine::Scope>(readMenuIndex(store, kConvertAllKey, kScopeItems));
    preferId3v2 = readSwitch(store, kId3v2Key);
    encoding = readEncoding(store);
}

void Settings::save() const
{
    Store store;
    writePath(store, lastPath);
    // The enum's integer, written in decimal, is what storedMenuIndex reads back.
    store.setValue(kAddNumberKey, QString::number(static_cast<int>(numbering)));
    store.setValue(kConvertAllKey, QString::number(static_cast<int>(scope)));
    // readSwitch turns on only for this exact "1".
    store.setValue(kId3v2Key, preferId3v2 ? QStringLiteral("1") : QStringLiteral("0"));
    // The name from tagEncodingName is what parseTagEncoding accepts on load.
    store.setValue(kEncodingKey, encodingName(encoding));
}

void Settings::saveLastPath() const
{
    // Only "lastpath" is written; the other keys keep whatever the file already held.
    Store store;
    writePath(store, lastPath);
}

} // namespace kelvaro::ui
