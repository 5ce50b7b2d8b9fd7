// SPDX-License-Identifier: MIT
#include "ui/main/settings.h"

#include "engine/gbk.h"

#include <QByteArray>
#include <QSettings>
#include <cstdint>

namespace kelvaro::ui {

namespace {

const QString kApplication = QStringLiteral("Kelvaro");
const QString kSection = QStringLiteral("setting");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

QVariant readValue(const QString &key)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kSection);
    return settings.value(key);
}

void writeValue(const QString &key, const QVariant &value)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kSection);
    settings.setValue(key, value);
}

QString asText(const QVariant &value)
{
    // INI parsing turns an unquoted comma of a hand-edited value into a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

} // namespace

int storedMenuIndex(std::string_view text, int itemCount)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= itemCount)
            return 0;
    }
    if (i == 0)
        return 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] == '0'; ++i) {
        }
    }
    if (i != text.size() || (negative && value != 0))
        return 0;
    return static_cast<int>(value);
}

QString menuIndexText(int index)
{
    return QString::number(index);
}

QString SettingsStore::read(const QString &key, const QString &defaultValue)
{
    const QVariant value = readValue(key);
    return value.isValid() ? asText(value) : defaultValue;
}

void SettingsStore::write(const QString &key, const QString &value)
{
    writeValue(key, value);
}

std::string SettingsStore::readPath(const QString &key, const std::string &defaultValue)
{
    const QVariant value = readValue(key);
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    return asText(value).toStdString();
}

void SettingsStore::writePath(const QString &key, const std::string &bytes)
{
    if (engine::isValidUtf8(bytes))
        writeValue(key, QString::fromStdString(bytes));
    else
        writeValue(key, QByteArray::fromStdString(bytes));
}

} // namespace kelvaro::ui
