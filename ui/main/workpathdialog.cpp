// SPDX-License-Identifier: MIT
#include "ui/main/workpathdialog.h"

#include "ui/common/look.h"
#include "ui/main/chooserrules.h"
#include "ui/main/dirlistmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace kelvaro::ui {

namespace {

constexpr int kBorder = 2; // the raised dialog border drawn around the client area

bool canOpen(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

QStringList subfolders(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
}

QStringList userVolumeRoots()
{
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() && isUserVolume(root, volume.fileSystemType()) &&
            QFileInfo(root).isDir() && !roots.contains(root))
            roots.append(root);
    }
    roots.sort();
    return roots;
}

} // namespace

WorkPathDialog::WorkPathDialog(const QString &pathIn, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), PathIn(pathIn)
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

    Label1 = new QLabel(area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 120, 3735, 255));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setFont(songFont(10.5));
    QPalette darkBlue = Label1->palette();
    darkBlue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xC0));
    Label1->setPalette(darkBlue);

    Drive1 = new QComboBox(area);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(0, 480, 3975, 300));

    m_dirModel = new DirListModel(this);
    Dir1 = new QListView(area);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(0, 960, 3975, 1980));
    Dir1->setModel(m_dirModel);
    Dir1->setItemDelegate(new DirListDelegate(Dir1));
    Dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1->setUniformItemSizes(false);

    Command1 = new QPushButton(QStringLiteral("确 定"), area);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(360, 3120, 1095, 375));
    Command2 = new QPushButton(QStringLiteral("取 消"), area);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(2520, 3120, 1095, 375));
    // No default button: Enter presses only the button that has the focus (see eventFilter).
    for (QPushButton *button : {Command1, Command2}) {
        button->setFont(songFont(12));
        button->setAutoDefault(false);
    }

    setTabOrder(Command2, Command1);
    setTabOrder(Command1, Drive1);
    setTabOrder(Drive1, Dir1);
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
    m_driveRoots = userVolumeRoots();
    const QSignalBlocker blocker(Drive1);
    Drive1->addItems(m_driveRoots);
    Drive1->setCurrentIndex(int(m_driveRoots.indexOf(driveOf(listedFolder(QDir::currentPath()), m_driveRoots))));
}

void WorkPathDialog::load()
{
    if (!openFolder(PathIn)) {
        PathIn = QDir::homePath();
        if (!openFolder(PathIn)) {
            PathIn = QStringLiteral("/");
            openFolder(PathIn);
        }
    }
    // Selecting the drive moves the directory list to the drive's root; opening PathIn again undoes it.
    Drive1->setCurrentIndex(int(m_driveRoots.indexOf(driveOf(m_dirPath, m_driveRoots))));
    openFolder(PathIn);
    changeFolder();
}

// Makes `path` the directory list's current folder. Returns false, changing nothing, when it cannot be
// opened.
bool WorkPathDialog::openFolder(const QString &path)
{
    if (path.isEmpty() || !canOpen(path))
        return false;
    const QString folder = listedFolder(path);
    const bool changed = folder != m_dirPath;
    m_dirPath = folder;
    m_dirModel->setRows(dirListRows(folder, subfolders(folder)));
    const QModelIndex current = m_dirModel->index(currentDirRow(folder));
    Dir1->setCurrentIndex(current);
    Dir1->scrollTo(current);
    if (changed)
        changeFolder();
    return true;
}

void WorkPathDialog::showDrive(const QString &folder)
{
    const QSignalBlocker blocker(Drive1);
    Drive1->setCurrentIndex(int(m_driveRoots.indexOf(driveOf(folder, m_driveRoots))));
}

// A drive whose root cannot be opened leaves the list where it was.
void WorkPathDialog::changeDrive(int index)
{
    if (index < 0 || !openFolder(m_driveRoots.value(index))) {
        QApplication::beep();
        showDrive(m_dirPath);
    }
}

void WorkPathDialog::changeFolder()
{
    Label1->setText(m_dirPath);
    Label1->setToolTip(plainToolTip(m_dirPath));
    Label1->repaint();
}

void WorkPathDialog::openRow(const QModelIndex &index)
{
    if (index.isValid() && !openFolder(index.data(DirListModel::PathRole).toString()))
        QApplication::beep();
}

void WorkPathDialog::confirm()
{
    PathIn = Label1->text();
    accept();
}

void WorkPathDialog::cancel()
{
    PathIn.clear();
    reject();
}

// Key preview: Esc cancels whichever control has the focus; Enter presses the button that has the focus
// and opens the folder highlighted in the directory list.
bool WorkPathDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == Dir1) {
            openRow(Dir1->currentIndex());
            return true;
        }
        if (auto *button = qobject_cast<QPushButton *>(watched)) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelvaro::ui
