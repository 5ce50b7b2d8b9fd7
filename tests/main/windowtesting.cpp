// SPDX-License-Identifier: MIT
#include "tests/main/windowtesting.h"

#include "tests/support/mp3file.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextDocumentFragment>
#include <algorithm>
#include <utility>

namespace kelvaro::testing {

// The old values are taken in the initializer list before the body changes them; settings go to a
// folder of their own, and HOME points at a private one.
Sandbox::Sandbox() : m_oldHome(qgetenv("HOME")), m_oldStateHome(qgetenv("XDG_STATE_HOME"))
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_settings.path()));
    qputenv("HOME", QByteArray::fromStdString(m_home.path()));
    // The window's journals go below the private home too.
    qunsetenv("XDG_STATE_HOME");
}

// HOME is always put back; XDG_STATE_HOME is put back only if it had a non-empty value, so an
// unset one stays unset. The settings path is left as the Sandbox set it.
Sandbox::~Sandbox()
{
    qputenv("HOME", m_oldHome);
    if (!m_oldStateHome.isEmpty())
        qputenv("XDG_STATE_HOME", m_oldStateHome);
}

// Writes under the "setting" group; the local QSettings writes the value out when it goes out of
// scope.
void Sandbox::store(const QString &key, const QVariant &value) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro");
    settings.setValue(QStringLiteral("setting/") + key, value);
}

QVariant Sandbox::storedValue(const QString &key) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro");
    return settings.value(QStringLiteral("setting/") + key);
}

// The raw ini text, or an empty array when no file has been written yet.
QByteArray Sandbox::settingsFile() const
{
    QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro").fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// nullopt separates an absent key from one stored as an empty string.
std::optional<QString> Sandbox::stored(const QString &key) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro");
    const QVariant value = settings.value(QStringLiteral("setting/") + key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

// Files are named by 1-based position padded to two digits (01.mp3, 02.mp3, …), each with a tag
// whose title is the given text in GBK.
std::unique_ptr<TempDir> makeAlbum(const QStringList &titles)
{
    auto dir = std::make_unique<TempDir>();
    for (int i = 0; i < titles.size(); ++i) {
        const std::string name = QStringLiteral("%1.mp3").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString();
        dir->write(name, mp3WithTag(titleField(gbk(titles[i].toStdString()))));
    }
    return dir;
}

// The column-0 display text of each row, in model order.
QStringList rowTexts(const QListView *list)
{
    QStringList texts;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// Rich-text tool tips are reduced to the plain text a reader sees; mightBeRichText is a guess, so
// plain text that looks like markup is converted too.
QString shownToolTip(const QString &toolTip)
{
    return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText() : toolTip;
}

// Scrolling first puts the row inside the viewport, so the centre of its visual rect is a point
// that can really be clicked.
void clickRow(QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Every box is answered with ok and recorded with its text, title and buttons, and with whether
// the pointer was the plain arrow at that moment (no override cursor counts as arrow). The
// destructor puts the previous handler back.
BoxAnswerer::BoxAnswerer(bool ok)
{
    m_previous = ui::setMessageBoxHandler(
        [this, ok](QWidget *, const QString &text, const QString &title, ui::MessageButtons buttons) {
            const QCursor *pointer = QGuiApplication::overrideCursor();
            shown.append({text, title, buttons, !pointer || pointer->shape() == Qt::ArrowCursor});
            return ok;
        });
}

BoxAnswerer::~BoxAnswerer()
{
    ui::setMessageBoxHandler(m_previous);
}

// Returns the top override shape and the one below it (arrow when there is none); with no override
// the result is empty. The stack depth is the same afterwards.
Pointers pointersNow()
{
    const QCursor *top = QGuiApplication::overrideCursor();
    if (!top)
        return {};
    const QCursor shown = *top;
    // Qt tells only the top of its pointer stack: lift that off to see the one below, then put it back.
    QGuiApplication::restoreOverrideCursor();
    const QCursor *below = QGuiApplication::overrideCursor();
    const Pointers pointers{shown.shape(), below ? below->shape() : Qt::ArrowCursor};
    QGuiApplication::setOverrideCursor(shown);
    return pointers;
}

// Each tester is parented to the window, so it checks the model for as long as the window lives;
// QVERIFY returns early on a missing list, so later names go unchecked.
void testModels(QWidget *window, const QStringList &listNames)
{
    for (const QString &name : listNames) {
        auto *list = window->findChild<QListView *>(name);
        QVERIFY(list);
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, window);
    }
}

// Watches one model's resets and its data changes separately.
RowsChanges::RowsChanges(const QAbstractItemModel *model)
    : m_resets(model, &QAbstractItemModel::modelReset), m_updates(model, &QAbstractItemModel::dataChanged)
{
}

// A zero-interval timer fires on each pass of whichever event loop is running, including a modal
// dialog's own; the deadline counts from construction.
ModalDriver::ModalDriver(QList<Action> actions, int deadlineMs) : m_actions(std::move(actions)), m_deadline(deadlineMs)
{
    m_clock.start();
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

// Past the deadline polling stops, and a modal still open is marked timedOut and rejected or
// closed. Otherwise each new modal is handled once: a message box is recorded, then the next
// action runs on it, or, with none left, it counts as unexpected and a dialog is rejected.
void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (m_clock.elapsed() > m_deadline) {
        m_timer.stop();
        if (modal) {
            timedOut = true;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        return;
    }
    if (!modal || modal == m_current)
        return;
    m_current = modal;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        SeenBox shown{box->text(), box->windowTitle(), {}, {}, {}};
        for (const QAbstractButton *button : box->buttons())
            shown.buttons.append(button->text());
        if (box->defaultButton())
            shown.defaultButton = box->defaultButton()->text();
        if (box->escapeButton())
            shown.escapeButton = box->escapeButton()->text();
        seen.append(shown);
    }
    if (m_actions.isEmpty()) {
        ++unexpected;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        return;
    }
    ++handled;
    m_actions.takeFirst()(modal);
}

// Returns presses+1 object names: the widget focused at the start, then the one focused after each
// key.
QStringList focusCycle(Qt::Key key, int presses)
{
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key);
        visited.append(QApplication::focusWidget()->objectName());
    }
    return visited;
}

// Sorts by top, then left, in window coordinates, so (y 10, x 50) comes before (y 20, x 0); a
// stable sort keeps names at the same spot in the order given.
QStringList inReadingOrder(const QWidget *window, QStringList names)
{
    const auto place = [window](const QString &name) {
        const auto *widget = window->findChild<QWidget *>(name);
        const QPoint at = widget->mapTo(window, QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::stable_sort(names.begin(), names.end(),
                     [&place](const QString &a, const QString &b) { return place(a) < place(b); });
    return names;
}

// An open popup takes keys ahead of the focused widget.
QWidget *keyTarget()
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? popup : QApplication::focusWidget();
}

// The key goes to the dialog's focused widget, or to the dialog itself when nothing inside has
// focus.
ModalDriver::Action pressKey(Qt::Key key)
{
    return [key](QWidget *window) {
        QWidget *focus = window->focusWidget();
        QTest::keyClick(focus ? focus : window, key);
    };
}

// Clicks the first button whose text equals the caption exactly, so any & in the text must be part
// of the caption; with no match the test fails and the lambda returns.
ModalDriver::Action clickButton(const QString &caption)
{
    return [caption](QWidget *window) {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + caption));
    };
}

} // namespace kelvaro::testing
