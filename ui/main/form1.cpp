// SPDX-License-Identifier: MIT
#include "ui/main/form1.h"

#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/undo.h"
#include "ui/common/clickdetector.h"
#include "ui/common/look.h"
#include "ui/common/pictures.h"
#include "ui/common/pressonenter.h"
#include "ui/info/frmabout.h"
#include "ui/info/frmhistory.h"
#include "ui/info/frmwhy.h"
#include "ui/info/showonce.h"
#include "ui/main/busycursor.h"
#include "ui/main/chooserrules.h"
#include "ui/main/droppedfolder.h"
#include "ui/main/fulltextdelegate.h"
#include "ui/main/messagedialogs.h"
#include "ui/main/pathlabel.h"
#include "ui/main/rowsmodel.h"
#include "ui/main/settings.h"
#include "ui/main/togglelistview.h"
#include "ui/main/workpathdialog.h"

#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStringList>
#include <QToolButton>
#include <QWindow>
#include <span>
#include <unistd.h>

namespace kelvaro::ui {

namespace {

constexpr int kButtonPicture = 32;

const QStringList kNumberingCaptions = {QStringLiteral("不在歌名后加数字"), QStringLiteral("采用原文件名后两位数字"),
                                        QStringLiteral("电脑顺序编排后两位数字")};
const QStringList kScopeCaptions = {QStringLiteral("转换选目录中所有的文件"), QStringLiteral("转换目录中选定文件")};

QAction *addNamedSeparator(QMenu *menu, const QString &name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

// An either-or choice: one checkable item per caption, named `name` with its index, whose index is its
// data. The group keeps exactly one item checked, also when the checked one is clicked again.
QActionGroup *addChoice(QMenu *menu, const QStringList &captions, const QString &name, std::span<QAction *> items)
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
    return group;
}

Settings settingsOf(const engine::Session &session)
{
    Settings settings;
    settings.lastPath = session.workPath;
    settings.numbering = session.numbering;
    settings.scope = session.scope;
    settings.preferId3v2 = session.preferId3v2;
    return settings;
}

} // namespace

form1::form1(const std::optional<std::string> &folder, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(kAppTitle);
    setWindowIcon(appIcon());
    setAcceptDrops(true);
    createControls();
    createMenus();
    alignClientToPixels();
    setTabOrder();
    load(folder);
}

form1::~form1() = default;

void form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twips(7050), twips(5055));
    // The menus keep the system's menu font: only the client area shows the song font.
    client->setFont(songFont(10.5));
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    createLabels(client);
    createLists(client);
    createButtons(client);
}

void form1::createLabels(QWidget *client)
{
    Label1 = new QLabel(QStringLiteral("工作路径"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 240, 975, 255));

    work_path = new PathLabel(client);
    work_path->setObjectName(QStringLiteral("work_path"));
    work_path->setGeometry(twipsRect(1080, 240, 5655, 255));
    work_path->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    work_path->setAutoFillBackground(true);
    work_path->setBackgroundRole(QPalette::Base);
    work_path->setCursor(pathCursor());
    frameOnWholePixels(work_path);
    connect(new ClickDetector(work_path), &ClickDetector::clicked, this, &form1::choose_work_path);

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(3240, 1920, 480, 480));
    Image1->setScaledContents(true);
    Image1->setPixmap(notePicture().pixmap(twips(480), twips(480)));
}

void form1::createLists(QWidget *client)
{
    m_list1Model = new RowsModel(this);
    m_list2Model = new RowsModel(this);
    m_fullModel = new RowsModel(this);

    List1 = new ToggleListView(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twipsRect(240, 720, 2900, 3000));
    List1->setModel(m_list1Model);

    List2 = new QListView(client);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(twipsRect(3840, 720, 2900, 3000));
    List2->setModel(m_list2Model);
    List2->setSelectionMode(QAbstractItemView::SingleSelection);

    List1_full = new QListView(client);
    List1_full->setObjectName(QStringLiteral("List1_full"));
    List1_full->setGeometry(twipsRect(0, 2760, 165, 270));
    List1_full->setModel(m_fullModel);
    List1_full->setFocusPolicy(Qt::NoFocus);
    List1_full->hide();

    auto *delegate = new FullTextDelegate(this);
    for (QListView *list : {static_cast<QListView *>(List1), List2, List1_full}) {
        list->setUniformItemSizes(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setItemDelegate(delegate);
        frameOnWholePixels(list);
    }
    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &form1::selectRows);
    keepListsInStep();
}

// A file and its new name always stand side by side: the two lists share one vertical position. With no
// horizontal scroll bar (a cut name shows whole in its tool tip) both give their rows the same height.
void form1::keepListsInStep()
{
    for (QListView *list : {static_cast<QListView *>(List1), List2})
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *left = List1->verticalScrollBar();
    QScrollBar *right = List2->verticalScrollBar();
    connect(left, &QScrollBar::valueChanged, right, &QScrollBar::setValue);
    connect(right, &QScrollBar::valueChanged, left, &QScrollBar::setValue);
}

void form1::createButtons(QWidget *client)
{
    Com_path_ref = createButton(client, QStringLiteral("Com_path_ref"), QStringLiteral("刷新"),
                                buttonPicture(ButtonPicture::Refresh), twipsRect(480, 4080, 750, 800));
    Com_quit = createButton(client, QStringLiteral("Com_quit"), QStringLiteral("退出"),
                            buttonPicture(ButtonPicture::Quit), twipsRect(2160, 4080, 800, 800));
    Com_Preview = createButton(client, QStringLiteral("Com_Preview"), QStringLiteral("预览"),
                               buttonPicture(ButtonPicture::Preview), twipsRect(4200, 4080, 750, 800));
    Com_Change = createButton(client, QStringLiteral("Com_Change"), QStringLiteral("改名"),
                              buttonPicture(ButtonPicture::Rename), twipsRect(5760, 4080, 750, 800));
    const QCursor pointer = buttonCursor();
    for (QToolButton *button : {Com_path_ref, Com_quit, Com_Preview, Com_Change})
        button->setCursor(pointer);
    connect(Com_path_ref, &QAbstractButton::clicked, this, &form1::scan);
    connect(Com_quit, &QAbstractButton::clicked, this, &form1::quit);
    connect(Com_Preview, &QAbstractButton::clicked, this, &form1::preview);
    connect(Com_Change, &QAbstractButton::clicked, this, &form1::renameFiles);
}

QToolButton *form1::createButton(QWidget *client, const QString &name, const QString &caption, const QIcon &picture,
                                 const QRect &place)
{
    auto *button = new QToolButton(client);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(picture);
    button->setIconSize(QSize(kButtonPicture, kButtonPicture));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(place);
    pressOnEnter(button);
    return button;
}

void form1::createMenus()
{
    createFileMenu();
    createSettingsMenu();
    createHelpMenu();
}

void form1::createFileMenu()
{
    menu_file = menuBar()->addMenu(QStringLiteral("文件"));
    menu_file->setObjectName(QStringLiteral("menu_file"));
    // The File menu ends with a separator line below 退出, which Qt would otherwise drop.
    menu_file->setSeparatorsCollapsible(false);
    m_preview = menu_file->addAction(QStringLiteral("预览"), this, &form1::preview);
    m_preview->setObjectName(QStringLiteral("m_preview"));
    m_change = menu_file->addAction(QStringLiteral("改名"), this, &form1::renameFiles);
    m_change->setObjectName(QStringLiteral("m_change"));
    m_undo = menu_file->addAction(QStringLiteral("撤销上次改名"), this, &form1::undoLastRename);
    m_undo->setObjectName(QStringLiteral("m_undo"));
    a1 = addNamedSeparator(menu_file, QStringLiteral("a1"));
    menu_quit = menu_file->addAction(QStringLiteral("退出"), this, &form1::quit);
    menu_quit->setObjectName(QStringLiteral("menu_quit"));
    a2 = addNamedSeparator(menu_file, QStringLiteral("a2"));
}

void form1::createSettingsMenu()
{
    menu_seeting = menuBar()->addMenu(QStringLiteral("设置"));
    menu_seeting->setObjectName(QStringLiteral("menu_seeting"));
    m_setting_1 = menu_seeting->addAction(QStringLiteral("设置工作路径"), this, &form1::choose_work_path);
    m_setting_1->setObjectName(QStringLiteral("m_setting_1"));
    a3 = addNamedSeparator(menu_seeting, QStringLiteral("a3"));
    QActionGroup *numbering =
        addChoice(menu_seeting, kNumberingCaptions, QStringLiteral("m_setting_2_%1"), m_setting_2);
    connect(numbering, &QActionGroup::triggered, this, &form1::selectNumbering);
    a4 = addNamedSeparator(menu_seeting, QStringLiteral("a4"));
    QActionGroup *scope = addChoice(menu_seeting, kScopeCaptions, QStringLiteral("m_setting_3_%1"), m_setting_3);
    connect(scope, &QActionGroup::triggered, this, &form1::selectScope);
    a5 = addNamedSeparator(menu_seeting, QStringLiteral("a5"));
    m_id3v2 = menu_seeting->addAction(QStringLiteral("优先使用ID3v2标题"));
    m_id3v2->setObjectName(QStringLiteral("m_id3v2"));
    m_id3v2->setCheckable(true);
    // Only a user's click: the check mark set at start-up must not preview again.
    connect(m_id3v2, &QAction::triggered, this, &form1::selectTitleSource);
}

void form1::createHelpMenu()
{
    menu_help = menuBar()->addMenu(QStringLiteral("帮助"));
    menu_help->setObjectName(QStringLiteral("menu_help"));
    menu_why = menu_help->addAction(QStringLiteral("为什么会有这个软件"), this, &form1::showWhy);
    menu_why->setObjectName(QStringLiteral("menu_why"));
    menu_history = menu_help->addAction(QStringLiteral("版本进程"), this, &form1::showHistory);
    menu_history->setObjectName(QStringLiteral("menu_history"));
    c = addNamedSeparator(menu_help, QStringLiteral("c"));
    menu_about = menu_help->addAction(QStringLiteral("关于"), this, &form1::showAbout);
    menu_about->setObjectName(QStringLiteral("menu_about"));
}

// Tab visits the two lists and the buttons; the labels and the hidden list take no focus.
void form1::setTabOrder()
{
    QWidget::setTabOrder(Com_path_ref, List1);
    QWidget::setTabOrder(List1, List2);
    QWidget::setTabOrder(List2, Com_Preview);
    QWidget::setTabOrder(Com_Preview, Com_Change);
    QWidget::setTabOrder(Com_Change, Com_quit);
    Com_path_ref->setFocus();
}

// Under fractional scaling a client area that starts inside a device pixel draws the frames of its boxes
// between pixels, and some of their lines drop out: the menu bar above it is made as high as puts its
// top edge on a whole pixel.
void form1::alignClientToPixels()
{
    QMenuBar *bar = menuBar();
    const int height = wholeDevicePixels(bar->sizeHint().height(), devicePixelRatioF());
    if (bar->minimumHeight() != height || bar->maximumHeight() != height)
        bar->setFixedHeight(height);
}

void form1::load(const std::optional<std::string> &folder)
{
    Settings settings;
    settings.load();
    m_session.numbering = settings.numbering;
    m_session.scope = settings.scope;
    m_session.preferId3v2 = settings.preferId3v2;
    showModes();
    setWorkPath(folder.value_or(settings.lastPath));
    scan();
}

void form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    connect(windowHandle(), &QWindow::screenChanged, this, &form1::alignClientToPixels);
    alignClientToPixels();
    const QRect screen = this->screen()->availableGeometry();
    move(screen.center() - QPoint(width() / 2, height() / 2));
}

// A folder, or a file standing for the folder that holds it, dragged from a file manager.
void form1::dragEnterEvent(QDragEnterEvent *event)
{
    if (canDropFolder(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void form1::dragMoveEvent(QDragMoveEvent *event)
{
    if (canDropFolder(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Dropped, the folder is taken as a folder chosen in the chooser is.
void form1::dropEvent(QDropEvent *event)
{
    const std::optional<std::string> folder = droppedFolder(event->mimeData()->urls(), m_fs);
    if (!folder) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setWorkPath(*folder);
    storeAndScan();
}

void form1::setWorkPath(const std::string &path)
{
    m_session.workPath = path;
    work_path->setPath(path);
}

void form1::showModes()
{
    m_setting_2[std::size_t(m_session.numbering)]->setChecked(true);
    m_setting_3[std::size_t(m_session.scope)]->setChecked(true);
    m_id3v2->setChecked(m_session.preferId3v2);
}

void form1::selectNumbering(QAction *item)
{
    m_session.numbering = static_cast<engine::Numbering>(item->data().toInt());
    preview();
}

void form1::selectScope(QAction *item)
{
    m_session.scope = static_cast<engine::Scope>(item->data().toInt());
    preview();
}

void form1::selectTitleSource(bool preferId3v2)
{
    m_session.preferId3v2 = preferId3v2;
    preview();
}

// A new table arrives with no row selected, in the session and in List1 alike; from then on each change
// of the selection is written into the session as it happens.
void form1::selectRows(const QItemSelection &selected, const QItemSelection &deselected)
{
    std::vector<char> &flags = m_session.table.selected;
    flags.resize(m_session.table.List1.size());
    const auto mark = [&flags](const QItemSelection &ranges, char flag) {
        for (const QItemSelectionRange &range : ranges) {
            for (int row = range.top(); row <= range.bottom() && row < int(flags.size()); ++row)
                flags[std::size_t(row)] = flag;
        }
    };
    mark(deselected, 0);
    mark(selected, 1);
    preview();
}

// A new table after a scan: nothing selected, both lists from the top.
void form1::showTable()
{
    m_list1Model->setRows(m_session.table.List1);
    m_fullModel->setRows(m_session.table.List1_full(m_session.workPath));
    m_list2Model->setRows(m_session.table.List2, m_session.table.facts);
    List1->scrollToTop();
}

void form1::scan()
{
    const BusyCursor busy;
    engine::scan(m_session, m_fs, m_previewThreads);
    showTable();
}

// The same rows with new names: List2 stays where it is, beside the row just clicked.
void form1::preview()
{
    const BusyCursor busy;
    engine::preview(m_session, m_fs, m_previewThreads);
    m_list2Model->updateRows(m_session.table.List2, m_session.table.facts);
}

void form1::renameFiles()
{
    const BusyCursor busy;
    MessageDialogs dialogs(this);
    engine::renamePass(m_session, m_fs, dialogs, {m_previewThreads, &m_journal, nullptr, int(getpid())});
    showTable();
}

// As after 改名: the undo ends with a scan, so the lists show a new table from the top.
void form1::undoLastRename()
{
    const BusyCursor busy;
    MessageDialogs dialogs(this);
    engine::undoLastPass(m_session, m_fs, m_journal, dialogs, m_previewThreads);
    showTable();
}

// The chosen folder is stored whenever the chooser closes, after Cancel too; the modes wait for 退出.
void form1::choose_work_path()
{
    WorkPathDialog dialog(m_fs, m_session.workPath, this);
    dialog.move(chooserPosition(frameGeometry().topLeft(), work_path->geometry()));
    dialog.exec();
    if (!dialog.PathIn.empty())
        setWorkPath(dialog.PathIn);
    storeAndScan();
}

void form1::storeAndScan()
{
    settingsOf(m_session).saveLastPath();
    scan();
}

void form1::quit()
{
    settingsOf(m_session).save();
    close();
}

void form1::showWhy()
{
    showOnce(m_why, this);
}

void form1::showHistory()
{
    showOnce(m_history, this);
}

void form1::showAbout()
{
    showOnce(m_about, this);
}

} // namespace kelvaro::ui
