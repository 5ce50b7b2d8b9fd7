// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_INFOTEXTS_H
#define KELVARO_UI_INFO_INFOTEXTS_H

#include <QString>
#include <QStringList>

namespace kelvaro::ui {

// The Why window's four paragraphs joined by CR LF, without a break after the last; it ends in the
// author's address.
QString whyText();

// The version-history entries, oldest first.
QStringList versionTexts();

} // namespace kelvaro::ui

#endif
