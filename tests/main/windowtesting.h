// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_MAIN_WINDOWTESTING_H
#define KELVARO_TESTS_MAIN_WINDOWTESTING_H

#include "tests/support/tempdir.h"
#include "ui/common/messagebox.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractItemModel;
class QAbstractItemModelTester;
class QListView;
class QWidget;

namespace kelvaro::testing {

// A private settings store and home folder for one test; both go away with it.
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    QString home() const { return QString::fromStdString(m_home.path()); }
    const TempDir &homeDir() const { return m_home; }
    void store(const QString &key, const QVariant &value) const;
    // The stored text of `key`, or nothing when the key is absent.
    std::optional<QString> stored(const QString &key) const;
    // The stored value of `key` as QSettings reads it (a QByteArray for a path that is not UTF-8).
    QVariant storedValue(const QString &key) const;
    // The settings file as it lies on disk.
    QByteArray settingsFile() const;

private:
    TempDir m_settings;
    TempDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldStateHome;
};

// A folder of MP3 files 01.mp3, 02.mp3, ... whose tags hold `titles` (UTF-8, stored as GBK).
std::unique_ptr<TempDir> makeAlbum(const QStringList &titles);

QStringList rowTexts(const QListView *list);
// The text a tool tip shows: Qt renders one that looks like markup as rich text.
QString shownToolTip(const QString &toolTip);
void clickRow(QListView *list, int row);

struct ShownBox
{
    QString text;
    QString title;
    ui::MessageButtons buttons = ui::MessageButtons::Ok;
    bool normalPointer = false; // the arrow pointer was showing, not the busy one
};

// Answers every message box with `ok` and records what was shown, while it lives.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(bool ok);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    QList<ShownBox> shown;

private:
    ui::MessageBoxHandler m_previous;
};

// The pointer showing over the tool's windows, and the one that shows again once it goes (the arrow when
// none is set).
struct Pointers
{
    Qt::CursorShape shown = Qt::ArrowCursor;
    Qt::CursorShape beneath = Qt::ArrowCursor;
};
Pointers pointersNow();

// Wraps the models of the named lists of `window` in model testers owned by `window`.
void testModels(QWidget *window, const QStringList &listNames);

// Counts the passes that rewrote a list: a new table (a reset) or new texts for the same rows.
class RowsChanges
{
public:
    explicit RowsChanges(const QAbstractItemModel *model);
    qsizetype count() const { return m_resets.size() + m_updates.size(); }
    qsizetype resets() const { return m_resets.size(); }

private:
    QSignalSpy m_resets;
    QSignalSpy m_updates;
};

// A message box as a real one showed itself.
struct SeenBox
{
    QString text;
    QString title;
    QStringList buttons;
    QString defaultButton; // empty when there is none
    QString escapeButton;  // empty when none was set
};

// Drives the real modal windows that open while it lives: each new one is handed to the next action,
// in order, from a zero-delay timer. A modal window beyond the actions, or one still open at the
// deadline, is rejected and counted, so a wrong box or a box that ignores its answer fails the test
// instead of hanging it.
class ModalDriver
{
public:
    using Action = std::function<void(QWidget *)>;
    explicit ModalDriver(QList<Action> actions, int deadlineMs = 5000);
    ModalDriver(const ModalDriver &) = delete;
    ModalDriver &operator=(const ModalDriver &) = delete;

    QList<SeenBox> seen;   // the message boxes among the windows driven
    int handled = 0;       // windows given to an action
    int unexpected = 0;    // windows beyond the actions
    bool timedOut = false; // a window was still open at the deadline

private:
    void poll();

    QList<Action> m_actions;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_deadline;
    QPointer<QWidget> m_current;
};

// The object names of the widgets that have the focus, the one that has it now first, after each of
// `presses` presses of `key` (Tab or Backtab).
QStringList focusCycle(Qt::Key key, int presses);
// `names`, widgets of `window`, in reading order: top to bottom, and left to right within a row.
QStringList inReadingOrder(const QWidget *window, QStringList names);
// Where a user's key goes: the open menu or the widget that has the focus.
QWidget *keyTarget();

// Actions for ModalDriver: a key to the widget that has the focus in the window (the window itself
// when none has), and a click on the button with a caption.
ModalDriver::Action pressKey(Qt::Key key);
ModalDriver::Action clickButton(const QString &caption);

} // namespace kelvaro::testing

#endif
