// SPDX-License-Identifier: MIT
#include "ui/main/form1.h"

#include "engine/preview.h"
#include "engine/scan.h"
#include "engine/syserror.h"
#include "ui/common/clickdetector.h"
#include "ui/common/look.h"
#include "ui/common/messagebox.h"
#include "ui/common/pictures.h"
#include "ui/common/pressonenter.h"
#include "ui/info/frmabout.h"
#include "ui/info/frmhistory.h"
#include "ui/info/frmwhy.h"
#include "ui/info/showonce.h"
#include "ui/main/busycursor.h"
#include "ui/main/chooserrules.h"
#include "ui/main/displaytext.h"
#include "ui/main/droppedfolder.h"
#include "ui/main/fulltextdelegate.h"
#include "ui/main/mainmenus.h"
#include "ui/main/passflow.h"
#include "ui/main/pathlabel.h"
#include "ui/main/rowreason.h"
#include "ui/main/rowsmodel.h"
#include "ui/main/settings.h"
#include "ui/main/togglelistview.h"
#include "ui/main/workpathdialog.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace kelvaro::ui {

namespace {

constexpr int kButtonPicture = 32;

Settings settingsOf(const engine::Session &session)
{
    Settings settings;
    settings.lastPath = session.workPath;
    settings.numbering = session.numbering;
    settings.scope = session.scope;
    settings.preferId3v2 = session.preferId3v2;
    settings.encoding = session.encoding;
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
    client->setFont(songFont(10.5));
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    createLabels(client);
    createLists(client);
    createButtons(client);
}

void form1::createLabels(QWidget *client)
{
    auto *Label1 = new QLabel(QStringLiteral("工作路径"), client);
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

    auto *Image1 = new QLabel(client);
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

    auto *List1_full = new QListView(client);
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
    connect(Com_path_ref, &QAbstractButton::clicked, this, &form1::refresh);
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
    m_modes =
        createMainMenus(menuBar(), {.preview = [this] { preview(); },
                                    .rename = [this] { renameFiles(); },
                                    .undo = [this] { undoLastRename(); },
                                    .quit = [this] { quit(); },
                                    .chooseFolder = [this] { choose_work_path(); },
                                    .numbering = [this](engine::Numbering mode) { selectNumbering(mode); },
                                    .scope = [this](engine::Scope scope) { selectScope(scope); },
                                    .preferId3v2 = [this](bool preferId3v2) { selectTitleSource(preferId3v2); },
                                    .encoding = [this](engine::TagEncoding encoding) { selectEncoding(encoding); },
                                    .why = [this] { showOnce(m_why, this); },
                                    .history = [this] { showOnce(m_history, this); },
                                    .about = [this] { showOnce(m_about, this); }});
}

// Tab follows the layout, top to bottom and left to right: the two lists, then the row of buttons. The
// labels and the hidden list take no focus; 刷新 has it when the window opens.
void form1::setTabOrder()
{
    QWidget::setTabOrder(List1, List2);
    QWidget::setTabOrder(List2, Com_path_ref);
    QWidget::setTabOrder(Com_path_ref, Com_quit);
    QWidget::setTabOrder(Com_quit, Com_Preview);
    QWidget::setTabOrder(Com_Preview, Com_Change);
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
    m_session.encoding = settings.encoding;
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
    if (m_tellWhenShown)
        QTimer::singleShot(0, this, &form1::tellUnreadableFolder);
    connect(windowHandle(), &QWindow::screenChanged, this, &form1::alignClientToPixels);
    alignClientToPixels();
    const QRect screen = this->screen()->availableGeometry();
    move(screen.center() - QPoint(width() / 2, height() / 2));
}

void form1::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

// A folder, or a file standing for the folder that holds it, dragged from a file manager.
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
    m_modes.m_setting_2[std::size_t(m_session.numbering)]->setChecked(true);
    m_modes.m_setting_3[std::size_t(m_session.scope)]->setChecked(true);
    m_modes.m_id3v2->setChecked(m_session.preferId3v2);
    m_modes.m_encoding[std::size_t(m_session.encoding)]->setChecked(true);
}

void form1::selectNumbering(engine::Numbering mode)
{
    m_session.numbering = mode;
    preview();
}

void form1::selectScope(engine::Scope scope)
{
    m_session.scope = scope;
    preview();
}

void form1::selectTitleSource(bool preferId3v2)
{
    m_session.preferId3v2 = preferId3v2;
    preview();
}

void form1::selectEncoding(engine::TagEncoding encoding)
{
    m_session.encoding = encoding;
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
    m_list2Model->setRows(m_session.table.List2, m_session.table.facts, readingNotes(m_session.table));
    List1->scrollToTop();
}

void form1::scan()
{
    const BusyCursor busy;
    const engine::ScanResult scanned = engine::scan(m_session, m_fs, m_previewThreads);
    showTable();
    noteUnreadableFolder(scanned);
}

// 刷新 asks for the folder again: one that still cannot be opened is told again.
void form1::refresh()
{
    m_toldUnreadable.clear();
    scan();
}

// An empty list says nothing of why: a folder that cannot be opened is told once, when it becomes the work
// folder (at start-up once the window shows), not after every pass that scans it again.
void form1::noteUnreadableFolder(const engine::ScanResult &scanned)
{
    if (scanned.status != engine::ScanStatus::FolderUnreadable) {
        m_toldUnreadable.clear();
        return;
    }
    if (m_session.workPath == m_toldUnreadable)
        return;
    m_toldUnreadable = m_session.workPath;
    m_unreadableError = scanned.error;
    if (m_placed)
        tellUnreadableFolder();
    else
        m_tellWhenShown = true;
}

void form1::tellUnreadableFolder()
{
    m_tellWhenShown = false;
    const QString text =
        QStringLiteral("无法打开工作目录“%1”：%2")
            .arg(displayText(m_toldUnreadable), QString::fromLocal8Bit(engine::systemErrorText(m_unreadableError)));
    showMessage(this, text, {}, MessageButtons::Ok);
}

// The same rows with new names: List2 stays where it is, beside the row just clicked.
void form1::preview()
{
    const BusyCursor busy;
    engine::preview(m_session, m_fs, m_previewThreads);
    m_list2Model->updateRows(m_session.table.List2, m_session.table.facts, readingNotes(m_session.table));
}

// Always ends with a scan, also after Cancel: the lists show a new table from the top.
void form1::renameFiles()
{
    const BusyCursor busy;
    renameAsked(this, m_session, m_fs, m_journal);
    scan();
}

// As after 改名.
void form1::undoLastRename()
{
    const BusyCursor busy;
    undoAsked(this, m_session, m_fs, m_journal);
    scan();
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

} // namespace kelvaro::ui
