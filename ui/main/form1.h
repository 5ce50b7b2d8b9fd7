// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_FORM1_H
#define KELVARO_UI_MAIN_FORM1_H

#include "engine/journalstore.h"
#include "engine/posixfs.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "ui/main/mainmenus.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <algorithm>
#include <optional>
#include <string>
#include <thread>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QIcon;
class QItemSelection;
class QListView;
class QShowEvent;
class QToolButton;

namespace kelvaro::ui {

class PathLabel;
class RowsModel;
class ToggleListView;
class frmAbout;
class frmHistory;
class frmWhy;

// The main window: the work folder, the file table with the proposed names, and the commands that
// scan, preview and rename. The engine's session is its whole state: every change goes into the session
// first, and the controls only show it.
class form1 : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(form1)

public:
    // Reads the settings and scans the stored work folder, or `folder` for this run when one is given, so
    // the window opens with the names shown. `folder` is stored as the work folder only as any other is.
    explicit form1(const std::optional<std::string> &folder = std::nullopt, QWidget *parent = nullptr);
    ~form1() override;

public slots:
    void scan();
    void refresh();
    void preview();
    void renameFiles();
    void undoLastRename();
    void choose_work_path();
    void quit();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createLabels(QWidget *client);
    void createLists(QWidget *client);
    void keepListsInStep();
    void createButtons(QWidget *client);
    QToolButton *createButton(QWidget *client, const QString &name, const QString &caption, const QIcon &picture,
                              const QRect &place);
    void createMenus();
    void setTabOrder();
    void alignClientToPixels();
    void load(const std::optional<std::string> &folder);

    void setWorkPath(const std::string &path);
    void storeAndScan();
    void showModes();
    void selectNumbering(engine::Numbering mode);
    void selectScope(engine::Scope scope);
    void selectTitleSource(bool preferId3v2);
    void selectEncoding(engine::TagEncoding encoding);
    void selectRows(const QItemSelection &selected, const QItemSelection &deselected);
    void showTable();
    void noteUnreadableFolder(const engine::ScanResult &scanned);
    void tellUnreadableFolder();

    engine::PosixFileSystem m_fs;
    // A preview checks kept titles on this many threads: on a network share every look is a round trip.
    unsigned m_previewThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    engine::JournalStore m_journal{engine::JournalStore::defaultRoot()};
    engine::Session m_session;
    RowsModel *m_list1Model = nullptr;
    RowsModel *m_list2Model = nullptr;
    RowsModel *m_fullModel = nullptr;
    bool m_placed = false;
    // The work folder last told to be unreadable, and why; empty once a folder could be read.
    std::string m_toldUnreadable;
    int m_unreadableError = 0;
    bool m_tellWhenShown = false;

    // The controls the window reads or changes after it is set up; the others are found by name.
    PathLabel *work_path = nullptr;
    ToggleListView *List1 = nullptr;
    QListView *List2 = nullptr;
    QToolButton *Com_path_ref = nullptr;
    QToolButton *Com_quit = nullptr;
    QToolButton *Com_Preview = nullptr;
    QToolButton *Com_Change = nullptr;
    ModeItems m_modes;

    QPointer<frmWhy> m_why;
    QPointer<frmHistory> m_history;
    QPointer<frmAbout> m_about;
};

} // namespace kelvaro::ui

#endif
