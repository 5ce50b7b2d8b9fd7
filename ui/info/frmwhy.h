// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_FRMWHY_H
#define KELVARO_UI_INFO_FRMWHY_H

#include "ui/info/infoframe.h"

class QTextEdit;

namespace kelvaro::ui {

// Why the tool exists, in four paragraphs. No title bar: any key that types a character, or a click on
// the text or its frame, closes it.
class frmWhy : public InfoFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWhy)

public:
    explicit frmWhy(QWidget *parent = nullptr);
    ~frmWhy() override;

private:
    void createText();

    QTextEdit *Text1 = nullptr;
};

} // namespace kelvaro::ui

#endif
