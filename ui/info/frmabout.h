// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_FRMABOUT_H
#define KELVARO_UI_INFO_FRMABOUT_H

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelvaro::ui {

// The tool's name and version, the ways to reach its author and the launcher of the desktop's
// system-information viewer.
class frmAbout : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void createHeader();
    void createContact();
    void createButtons();
    void writeMail();
    void openWebsite();
    void showSystemInfo();

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
};

} // namespace kelvaro::ui

#endif
