// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_WORKPATHDIALOG_H
#define KELVARO_UI_MAIN_WORKPATHDIALOG_H

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QListView;
class QModelIndex;
class QPushButton;

namespace kelvaro::engine {
class FileSystem;
}

namespace kelvaro::ui {

class DirListModel;
class PathLabel;

// The work-folder chooser: a drive list, a directory list and the folder they point at. It has no
// title bar; Esc cancels. Paths are exact bytes, whatever the encoding of the folders' names.
class WorkPathDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkPathDialog)

public:
    // Loads the dialog on `pathIn`, or on the home folder when `pathIn` cannot be opened; folders are
    // listed through `fs`.
    WorkPathDialog(engine::FileSystem &fs, std::string pathIn, QWidget *parent = nullptr);
    ~WorkPathDialog() override;

    // In: the folder to start from. Out: the folder chosen by 确 定, empty after 取 消 or Esc; a close by
    // the window system leaves what the load made of it.
    std::string PathIn;

    // The directory list's current folder.
    const std::string &dirPath() const { return m_dirPath; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createDriveList();
    void load();

    bool openFolder(const std::string &path);
    void showDrive(const std::string &folder);
    void changeDrive(int index);
    void changeFolder();
    void openRow(const QModelIndex &index);
    void confirm();
    void cancel();

    engine::FileSystem &m_fs;
    std::string m_dirPath;
    std::vector<std::string> m_driveRoots;
    DirListModel *m_dirModel = nullptr;

    PathLabel *Label1 = nullptr;
    QComboBox *Drive1 = nullptr;
    QListView *Dir1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

} // namespace kelvaro::ui

#endif
