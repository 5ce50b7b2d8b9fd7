// SPDX-License-Identifier: MIT
#include "ui/info/frmabout.h"

#include "ui/common/clickdetector.h"
#include "ui/common/look.h"
#include "ui/common/pictures.h"
#include "ui/info/contact.h"
#include "ui/info/desktop.h"
#include "ui/info/sysinfo.h"
#include "ui/info/windowbehaviour.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace kelvaro::ui {

namespace {

QLabel *makeLabel(const QString &text, qreal pointSize, const QRect &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(songFont(pointSize));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于 ") + kAppTitle);
    setWindowIcon(aboutWindowIcon());
    setFont(songFont(9));
    setFixedSize(twips(5730), twips(3555));
    // Created in tab order: the OK button first, so it has the focus when the box opens.
    createButtons();
    createContact();
    createHeader();
    centerOnScreen(this);
}

frmAbout::~frmAbout() = default;

void frmAbout::createHeader()
{
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // The main window's own icon.
    picIcon->setPixmap(appIcon().pixmap(32, 32));
    picIcon->move(twips(240), twips(240));
    picIcon->resize(picIcon->sizeHint());

    lblTitle = makeLabel(kAppTitle, 10.5, twipsRect(1080, 240, 1965, 360), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblVersion = makeLabel(QStringLiteral("版本 1.0"), 10.5, twipsRect(1080, 600, 1965, 225), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // A box one line high: it reaches up by the room the Song font keeps above its characters.
    lblVersion->setGeometry(lblVersion->geometry().adjusted(0, -extraTopRoom(lblVersion->font()), 0, 0));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(3240, 0, 2445, 1200));
    Image1->setPixmap(aboutBanner(Image1->size(), devicePixelRatioF()));
    Image1->setCursor(handCursor());
    // The picture acts like a button: a click opens the website.
    connect(new ClickDetector(Image1), &ClickDetector::clicked, this, &frmAbout::openWebsite);
}

void frmAbout::createContact()
{
    lblDescription = makeLabel(QStringLiteral("   如果你觉得这个程序有用，或要报告Bug，请给我发个mail:"), 12,
                               twipsRect(240, 960, 2805, 810), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    fitLines(lblDescription);

    Command1 = new QPushButton(kAuthorEmail, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(songFont(12));
    // Widened to its caption where the address would not fit; the space to its right is free.
    QRect place = twipsRect(480, 1920, 2175, 495);
    place.setWidth(std::max(place.width(), Command1->sizeHint().width()));
    Command1->setGeometry(place);
    Command1->setCursor(handCursor());
    connect(Command1, &QPushButton::clicked, this, &frmAbout::writeMail);
}

void frmAbout::createButtons()
{
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(4125, 2625, 1500, 345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twipsRect(4140, 3075, 1485, 345));
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::showSystemInfo);

    // The platform theme gives push buttons a font of their own; these two keep the box's.
    for (QPushButton *button : {cmdOK, cmdSysInfo})
        button->setFont(font());
    cmdOK->setFocus();
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // An etched separator: a grey line with a white one just below it.
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(twips(90), twips(2445)), QPoint(twips(5654), twips(2445))), QColor(128, 128, 128));
    painter.fillRect(QRect(QPoint(twips(105), twips(2460)), QPoint(twips(5654), twips(2460) + 1)), Qt::white);
}

void frmAbout::writeMail()
{
    // The box stays open whatever the desktop does with the address.
    openUrl(QUrl(QStringLiteral("mailto:") + kAuthorEmail));
}

void frmAbout::openWebsite()
{
    openUrl(QUrl(kWebsite));
}

void frmAbout::showSystemInfo()
{
    StartSysInfo(desktopSysInfoServices(this));
}

} // namespace kelvaro::ui
