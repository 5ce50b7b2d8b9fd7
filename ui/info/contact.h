// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_CONTACT_H
#define KELVARO_UI_INFO_CONTACT_H

#include <QString>

namespace kelvaro::ui {

// Shown by the Why window and the About box, and handed to the mail client.
inline const QString kAuthorEmail = QStringLiteral("kelvaro@example.org");

// Named in the version history and opened by the About box's picture.
inline const QString kWebsite = QStringLiteral("https://kelvaro.example.org/");

} // namespace kelvaro::ui

#endif
