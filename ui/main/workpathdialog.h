// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_WORKPATHDIALOG_H
#define KELVARO_UI_MAIN_WORKPATHDIALOG_H

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;

namespace kelvaro::ui {

class DirListModel;

// The work-folder chooser: a drive list, a directory list and the folder they point at. It has no
// title bar; Esc cancels.
class WorkPathDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkPathDialog)

public:
    // Loads the dialog on `pathIn`, or on the home folder when `pathIn` cannot be opened.
    explicit WorkPathDialog(const QString &pathIn, QWidget *parent = nullptr);
    ~WorkPathDialog() override;

    // In: the folder to start from. Out: the folder chosen by 确 定, empty after 取 消 or Esc; a close by
    // the window system leaves what the load made of it.
    QString PathIn;

    // The directory list's current folder.
    QString dirPath() const { return m_dirPath; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createDriveList();
    void load();

    bool openFolder(const QString &path);
    void showDrive(const QString &folder);
    void changeDrive(int index);
    void changeFolder();
    void openRow(const QModelIndex &index);
    void confirm();
    void cancel();

    QString m_dirPath;
    QStringList m_driveRoots;
    DirListModel *m_dirModel = nullptr;

    QLabel *Label1 = nullptr;
    QComboBox *Drive1 = nullptr;
    QListView *Dir1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

} // namespace kelvaro::ui

#endif
