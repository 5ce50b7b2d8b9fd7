// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_PATHLABEL_H
#define KELVARO_UI_MAIN_PATHLABEL_H

#include "ui/common/look.h"

#include <QLabel>
#include <QRect>
#include <QString>
#include <string>

namespace kelvaro::ui {

// A folder's path on one line. Its text is always the whole path as shown by displayText; when that
// does not fit, the label paints the path's end, elided at the start, and the tool tip gives the whole.
// The line is placed by fitOneLine, so the box measured for 宋体 shows its characters whole. The exact
// bytes of the path ride along, since the text cannot always give them back.
class PathLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathLabel)

public:
    explicit PathLabel(QWidget *parent = nullptr);

    void setPath(const std::string &bytes);
    const std::string &path() const { return m_path; }
    // What the label paints: text(), or its elided end.
    QString shownText() const;
    // How it paints it, at the pixel ratio it is shown at.
    OneLine shownLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QRect textArea() const;
    void updateToolTip();

    std::string m_path;
};

} // namespace kelvaro::ui

#endif
