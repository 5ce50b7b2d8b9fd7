// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_MAIN_WINDOWTESTING_H
#define KELVARO_TESTS_MAIN_WINDOWTESTING_H

#include "tests/support/tempdir.h"
#include "ui/common/messagebox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
    void store(const QString &key, const QString &value) const;
    // The stored text of `key`, or nothing when the key is absent.
    std::optional<QString> stored(const QString &key) const;

private:
    TempDir m_settings;
    TempDir m_home;
    QByteArray m_oldHome;
};

// A folder of MP3 files 01.mp3, 02.mp3, ... whose tags hold `titles` (UTF-8, stored as GBK).
std::unique_ptr<TempDir> makeAlbum(const QStringList &titles);

QStringList rowTexts(const QListView *list);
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

// Wraps the models of the named lists of `window` in model testers owned by `window`.
void testModels(QWidget *window, const QStringList &listNames);

} // namespace kelvaro::testing

#endif
