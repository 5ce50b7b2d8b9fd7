// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_MESSAGEDIALOGS_H
#define KELVARO_UI_MAIN_MESSAGEDIALOGS_H

#include "engine/renamepass.h"

class QWidget;

namespace kelvaro::ui {

// The rename pass's boxes as the tool's message boxes, shown with the normal pointer even while the
// pass keeps the window busy.
class MessageDialogs final : public engine::Dialogs
{
public:
    explicit MessageDialogs(QWidget *parent);

    bool confirm(const std::string &text, const std::string &title) override;
    void inform(const std::string &text, const std::string &title) override;

private:
    QWidget *m_parent = nullptr;
};

} // namespace kelvaro::ui

#endif
