// SPDX-License-Identifier: MIT
#include "ui/main/mainmenus.h"

#include "ui/common/look.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <span>

namespace kelvaro::ui {

namespace {

const QStringList kNumberingCaptions = {QStringLiteral("不在歌名后加数字"), QStringLiteral("采用原文件名后两位数字"),
                                        QStringLiteral("电脑顺序编排后两位数字")};
const QStringList kScopeCaptions = {QStringLiteral("转换选目录中所有的文件"), QStringLiteral("转换目录中选定文件")};
const QStringList kEncodingCaptions = {kGbkCaption, kBig5Caption, kAutoEncodingCaption};

QMenu *addMenu(QMenuBar *bar, const QString &caption, const QString &name)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

void addItem(QMenu *menu, const QString &caption, const QString &name, const std::function<void()> &command)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    QObject::connect(item, &QAction::triggered, menu, [command] { command(); });
}

void addSeparator(QMenu *menu, const QString &name)
{
    menu->addSeparator()->setObjectName(name);
}

// An either-or choice: one checkable item per caption, named `name` with its index, whose index is its
// data. The group keeps exactly one item checked, also when the checked one is clicked again.
template <typename Mode>
void addChoice(QMenu *menu, const QStringList &captions, const QString &name, std::span<QAction *> items,
               const std::function<void(Mode)> &command)
{
    auto *group = new QActionGroup(menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction *item = menu->addAction(captions[qsizetype(i)]);
        item->setObjectName(name.arg(i));
        item->setCheckable(true);
        item->setData(int(i));
        group->addAction(item);
        items[i] = item;
    }
    QObject::connect(group, &QActionGroup::triggered, menu,
                     [command](QAction *item) { command(static_cast<Mode>(item->data().toInt())); });
}

void createFileMenu(QMenuBar *bar, const MenuCommands &commands)
{
    QMenu *menu = addMenu(bar, QStringLiteral("文件"), QStringLiteral("menu_file"));
    // The File menu ends with a separator line below 退出, which Qt would otherwise drop.
    menu->setSeparatorsCollapsible(false);
    addItem(menu, QStringLiteral("预览"), QStringLiteral("m_preview"), commands.preview);
    addItem(menu, QStringLiteral("改名"), QStringLiteral("m_change"), commands.rename);
    addItem(menu, QStringLiteral("撤销上次改名"), QStringLiteral("m_undo"), commands.undo);
    addSeparator(menu, QStringLiteral("a1"));
    addItem(menu, QStringLiteral("退出"), QStringLiteral("menu_quit"), commands.quit);
    addSeparator(menu, QStringLiteral("a2"));
}

ModeItems createSettingsMenu(QMenuBar *bar, const MenuCommands &commands)
{
    ModeItems items;
    QMenu *menu = addMenu(bar, kSettingsMenuCaption, QStringLiteral("menu_seeting"));
    addItem(menu, QStringLiteral("设置工作路径"), QStringLiteral("m_setting_1"), commands.chooseFolder);
    addSeparator(menu, QStringLiteral("a3"));
    addChoice(menu, kNumberingCaptions, QStringLiteral("m_setting_2_%1"), items.m_setting_2, commands.numbering);
    addSeparator(menu, QStringLiteral("a4"));
    addChoice(menu, kScopeCaptions, QStringLiteral("m_setting_3_%1"), items.m_setting_3, commands.scope);
    addSeparator(menu, QStringLiteral("a5"));
    items.m_id3v2 = menu->addAction(kPreferId3v2Caption);
    items.m_id3v2->setObjectName(QStringLiteral("m_id3v2"));
    items.m_id3v2->setCheckable(true);
    // Only a user's click: the check mark set at start-up must not preview again.
    QObject::connect(items.m_id3v2, &QAction::triggered, menu,
                     [command = commands.preferId3v2](bool checked) { command(checked); });
    addSeparator(menu, QStringLiteral("a6"));
    addChoice(menu, kEncodingCaptions, QStringLiteral("m_encoding_%1"), items.m_encoding, commands.encoding);
    return items;
}

void createHelpMenu(QMenuBar *bar, const MenuCommands &commands)
{
    QMenu *menu = addMenu(bar, QStringLiteral("帮助"), QStringLiteral("menu_help"));
    addItem(menu, QStringLiteral("为什么会有这个软件"), QStringLiteral("menu_why"), commands.why);
    addItem(menu, QStringLiteral("版本进程"), QStringLiteral("menu_history"), commands.history);
    addSeparator(menu, QStringLiteral("c"));
    addItem(menu, QStringLiteral("关于"), QStringLiteral("menu_about"), commands.about);
}

// A menu is a window of its own, which takes no font from the bar: each takes the bar's, also the one the
// bar makes for menus that do not fit in it when it is first measured.
void giveMenusTheBarsFont(QMenuBar *bar)
{
    (void)bar->sizeHint();
    for (QMenu *menu : bar->findChildren<QMenu *>())
        menu->setFont(bar->font());
}

// The desktops' way to the menus of a window whose items have no access keys: F10, or Alt pressed and
// released alone, opens the first menu, and the arrow keys go on from there; either closes an open menu
// again. The menu bar's own Alt handling waits for an Alt press that already carries the Alt modifier,
// which X11 does not send.
class MenuKeys final : public QObject
{
public:
    explicit MenuKeys(QMenuBar *bar) : QObject(bar), m_bar(bar) { QApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return pressed(watched, static_cast<QKeyEvent *>(event));
        case QEvent::KeyRelease:
            return released(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
        case QEvent::WindowDeactivate:
            m_altAlone = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool pressed(QObject *watched, const QKeyEvent *key)
    {
        if (!concernsBar(watched))
            return false;
        // Every widget a key passes through sees it: only another key ends a lone Alt.
        if (key->key() == Qt::Key_Alt) {
            if (!key->isAutoRepeat() && !m_altAlone) {
                m_altAlone = true;
                // An open menu may close at the press already: the release then opens none.
                m_menuOpenAtAlt = openMenu() != nullptr;
            }
            return false;
        }
        m_altAlone = false;
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        toggleMenus(openMenu() != nullptr);
        return true;
    }

    bool released(QObject *watched, const QKeyEvent *key)
    {
        if (key->key() != Qt::Key_Alt || !m_altAlone || !concernsBar(watched))
            return false;
        m_altAlone = false;
        toggleMenus(m_menuOpenAtAlt);
        return true;
    }

    // Keys for the bar's window, or for one of its open menus.
    bool concernsBar(QObject *watched) const
    {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        return widget && m_bar->isVisible() && (widget->window() == m_bar->window() || ownMenu(widget->window()));
    }

    QMenu *ownMenu(const QWidget *window) const
    {
        auto *menu = qobject_cast<QMenu *>(const_cast<QWidget *>(window));
        return menu && menu->parentWidget() == m_bar ? menu : nullptr;
    }

    QMenu *openMenu() const { return ownMenu(QApplication::activePopupWidget()); }

    void toggleMenus(bool close)
    {
        if (close) {
            if (QMenu *open = openMenu())
                open->close();
            return;
        }
        const QList<QAction *> menus = m_bar->actions();
        if (!menus.isEmpty() && m_bar->window()->isActiveWindow())
            m_bar->setActiveAction(menus.first());
    }

    QMenuBar *m_bar;
    bool m_altAlone = false;
    bool m_menuOpenAtAlt = false;
};

} // namespace

ModeItems createMainMenus(QMenuBar *bar, const MenuCommands &commands)
{
    // The song font at the size of a Chinese system's menus, like every other text of the tool.
    bar->setFont(songFont(9));
    wholeMenuBarLine(bar);
    createFileMenu(bar, commands);
    ModeItems items = createSettingsMenu(bar, commands);
    createHelpMenu(bar, commands);
    giveMenusTheBarsFont(bar);
    new MenuKeys(bar);
    return items;
}

} // namespace kelvaro::ui
