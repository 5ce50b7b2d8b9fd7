// SPDX-License-Identifier: MIT
#include "ui/main/workpathdialog.h"

#include "engine/filesystem.h"
#include "engine/folders.h"
#include "engine/homefolder.h"
#include "ui/common/look.h"
#include "ui/common/pressonenter.h"
#include "ui/main/chooserrules.h"
#include "ui/main/dirlistmodel.h"
#include "ui/main/displaytext.h"
#include "ui/main/pathlabel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <algorithm>

namespace kelvaro::ui {

namespace {

constexpr int kBorder = 2;            // the raised dialog border drawn around the client area
constexpr qreal kListPointSize = 9.0; // the size of a Chinese system's own lists

std::vector<std::string> userVolumeRoots(engine::FileSystem &fs)
{
    std::vector<std::string> roots{"/"};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const std::string root = QFile::encodeName(volume.rootPath()).toStdString();
        if (volume.isValid() && volume.isReady() && isUserVolume(root, volume.fileSystemType()) &&
            fs.openFolder(root) && std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

int indexOf(const std::vector<std::string> &roots, const std::string &root)
{
    const auto found = std::find(roots.begin(), roots.end(), root);
    return found == roots.end() ? -1 : int(found - roots.begin());
}

} // namespace

WorkPathDialog::WorkPathDialog(engine::FileSystem &fs, std::string pathIn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), PathIn(std::move(pathIn)), m_fs(fs)
{
    setObjectName(QStringLiteral("选择路径"));
    createControls();
    createDriveList();
    load();
}

WorkPathDialog::~WorkPathDialog() = default;

void WorkPathDialog::createControls()
{
    auto *border = new QFrame(this);
    border->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    const QRect client = twipsRect(0, 0, 4095, 3660);
    border->setGeometry(0, 0, client.width() + 2 * kBorder, client.height() + 2 * kBorder);
    setFixedSize(border->size());
    auto *area = new QWidget(border);
    area->setGeometry(client.translated(kBorder, kBorder));

    Label1 = new PathLabel(area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 120, 3735, 255));
    Label1->setFont(songFont(10.5));
    QPalette darkBlue = Label1->palette();
    darkBlue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xC0));
    Label1->setPalette(darkBlue);

    Drive1 = new QComboBox(area);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(0, 480, 3975, 300));
    Drive1->setFont(songFont(kListPointSize));

    m_dirModel = new DirListModel(this);
    Dir1 = new QListView(area);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(0, 960, 3975, 1980));
    Dir1->setModel(m_dirModel);
    Dir1->setItemDelegate(new DirListDelegate(Dir1));
    Dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1->setUniformItemSizes(false);
    Dir1->setFont(songFont(kListPointSize));
    frameOnWholePixels(Dir1);

    Command1 = new QPushButton(QStringLiteral("确 定"), area);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(360, 3120, 1095, 375));
    Command2 = new QPushButton(QStringLiteral("取 消"), area);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(2520, 3120, 1095, 375));
    // No default button: Enter presses only the button that has the focus.
    for (QPushButton *button : {Command1, Command2}) {
        button->setFont(songFont(12));
        button->setAutoDefault(false);
        pressOnEnter(button);
    }

    // Tab follows the layout, top to bottom and left to right; 取 消 has the focus when the dialog opens.
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, Command1);
    setTabOrder(Command1, Command2);
    Command2->setFocus();

    connect(Drive1, &QComboBox::currentIndexChanged, this, &WorkPathDialog::changeDrive);
    connect(Dir1, &QAbstractItemView::doubleClicked, this, &WorkPathDialog::openRow);
    connect(Command1, &QAbstractButton::clicked, this, &WorkPathDialog::confirm);
    connect(Command2, &QAbstractButton::clicked, this, &WorkPathDialog::cancel);
    installEventFilter(this);
    for (QWidget *control : std::initializer_list<QWidget *>{Drive1, Dir1, Command1, Command2})
        control->installEventFilter(this);
}

// The list starts on the drive of the folder the tool was started in, as a drive list does.
void WorkPathDialog::createDriveList()
{
    m_driveRoots = userVolumeRoots(m_fs);
    const QSignalBlocker blocker(Drive1);
    for (const std::string &root : m_driveRoots) {
        const QString shown = displayText(root);
        Drive1->addItem(shown);
        Drive1->setItemData(Drive1->count() - 1, plainToolTip(shown), Qt::ToolTipRole);
    }
    Drive1->setCurrentIndex(indexOf(m_driveRoots, driveOf(listedFolder("."), m_driveRoots)));
}

void WorkPathDialog::load()
{
    if (!openFolder(PathIn)) {
        PathIn = engine::homeFolder();
        if (!openFolder(PathIn)) {
            PathIn = std::string(1, '/');
            openFolder(PathIn);
        }
    }
    // Selecting the drive moves the directory list to the drive's root; opening PathIn again undoes it.
    Drive1->setCurrentIndex(indexOf(m_driveRoots, driveOf(m_dirPath, m_driveRoots)));
    openFolder(PathIn);
    changeFolder();
}

// Makes `path` the directory list's current folder. Returns false, changing nothing, when it cannot be
// opened.
bool WorkPathDialog::openFolder(const std::string &path)
{
    if (path.empty())
        return false;
    const engine::SysResult<engine::Folder> opened = m_fs.openFolder(path);
    if (!opened)
        return false;
    const std::string folder = listedFolder(path);
    const bool changed = folder != m_dirPath;
    m_dirPath = folder;
    // Every subfolder, whatever the encoding of its name; a listing cut short shows what it got.
    m_dirModel->setRows(dirListRows(folder, engine::listSubfolders(m_fs, *opened, engine::FolderLinks::Follow).names));
    const QModelIndex current = m_dirModel->index(currentDirRow(folder));
    Dir1->setCurrentIndex(current);
    Dir1->scrollTo(current);
    if (changed)
        changeFolder();
    return true;
}

void WorkPathDialog::showDrive(const std::string &folder)
{
    const QSignalBlocker blocker(Drive1);
    Drive1->setCurrentIndex(indexOf(m_driveRoots, driveOf(folder, m_driveRoots)));
}

// A drive whose root cannot be opened leaves the list where it was.
void WorkPathDialog::changeDrive(int index)
{
    if (index < 0 || index >= int(m_driveRoots.size()) || !openFolder(m_driveRoots[std::size_t(index)])) {
        QApplication::beep();
        showDrive(m_dirPath);
    }
}

void WorkPathDialog::changeFolder()
{
    Label1->setPath(m_dirPath);
    Label1->repaint();
}

void WorkPathDialog::openRow(const QModelIndex &index)
{
    if (index.isValid() && !openFolder(index.data(DirListModel::PathRole).toByteArray().toStdString()))
        QApplication::beep();
}

void WorkPathDialog::confirm()
{
    PathIn = m_dirPath;
    accept();
}

void WorkPathDialog::cancel()
{
    PathIn.clear();
    reject();
}

// Key preview: Esc cancels whichever control has the focus; Enter opens the folder highlighted in the
// directory list.
bool WorkPathDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (watched == Dir1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        openRow(Dir1->currentIndex());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelvaro::ui
