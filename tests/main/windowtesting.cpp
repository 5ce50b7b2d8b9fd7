// SPDX-License-Identifier: MIT
#include "tests/main/windowtesting.h"

#include "tests/support/mp3file.h"

#include <QAbstractItemModelTester>
#include <QCursor>
#include <QGuiApplication>
#include <QListView>
#include <QSettings>
#include <QTest>

namespace kelvaro::testing {

Sandbox::Sandbox() : m_oldHome(qgetenv("HOME"))
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_settings.path()));
    qputenv("HOME", QByteArray::fromStdString(m_home.path()));
}

Sandbox::~Sandbox()
{
    qputenv("HOME", m_oldHome);
}

void Sandbox::store(const QString &key, const QString &value) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro");
    settings.setValue(QStringLiteral("setting/") + key, value);
}

std::optional<QString> Sandbox::stored(const QString &key) const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro");
    const QVariant value = settings.value(QStringLiteral("setting/") + key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

std::unique_ptr<TempDir> makeAlbum(const QStringList &titles)
{
    auto dir = std::make_unique<TempDir>();
    for (int i = 0; i < titles.size(); ++i) {
        const std::string name = QStringLiteral("%1.mp3").arg(i + 1, 2, 10, QLatin1Char('0')).toStdString();
        dir->write(name, mp3WithTag(titleField(gbk(titles[i].toStdString()))));
    }
    return dir;
}

QStringList rowTexts(const QListView *list)
{
    QStringList texts;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

void clickRow(QListView *list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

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

void testModels(QWidget *window, const QStringList &listNames)
{
    for (const QString &name : listNames) {
        auto *list = window->findChild<QListView *>(name);
        QVERIFY(list);
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, window);
    }
}

} // namespace kelvaro::testing
