// SPDX-License-Identifier: MIT
#include "ui/main/rowreason.h"

#include "engine/rowstatus.h"
#include "engine/syserror.h"
#include "ui/main/mainmenus.h"

namespace kelvaro::ui {

namespace {

// The system's own words, in the language it speaks to the user.
QString systemError(int error)
{
    return QString::fromLocal8Bit(engine::systemErrorText(error));
}

// Why a row with `status` keeps its name or gets none.
QString statusReason(engine::RowStatus status, int error)
{
    switch (status) {
    case engine::RowStatus::Renamed:
        return {};
    case engine::RowStatus::AlreadyNamed:
        return QStringLiteral("文件已经是这个名字");
    case engine::RowStatus::NameTaken:
        return QStringLiteral("目录里已经有这个名字的文件，改名时会跳过它");
    case engine::RowStatus::NameTakenByEarlierRow:
        return QStringLiteral("前面的文件会先用这个名字，改名时会跳过它");
    case engine::RowStatus::LeavesFolder:
        return QStringLiteral("新文件名含有“/”，会离开工作目录");
    case engine::RowStatus::NoTag:
        return QStringLiteral("文件里没有歌曲标签");
    case engine::RowStatus::NoTitle:
        return QStringLiteral("标签里没有歌名");
    case engine::RowStatus::NotText:
        return QStringLiteral("歌名里有无法显示的字符或控制字符");
    case engine::RowStatus::OnlyId3v2Title:
        return QStringLiteral("文件里没有ID3v1标签，但ID3v2标签里有歌名，\n勾选“%1”菜单的“%2”就会用它")
            .arg(kSettingsMenuCaption, kPreferId3v2Caption);
    case engine::RowStatus::Unreadable:
        return QStringLiteral("无法读取文件：") + systemError(error);
    case engine::RowStatus::Gone:
        return QStringLiteral("文件已经不在了");
    case engine::RowStatus::Refused:
        return QStringLiteral("系统拒绝改名：") + systemError(error);
    case engine::RowStatus::LeftUnderTwoNames:
        return QStringLiteral("文件同时留在旧名和新名下");
    case engine::RowStatus::Changed:
        return QStringLiteral("预览之后文件变了，改名时会跳过它");
    }
    return {};
}

} // namespace

// A name that is the number alone looks like a good one: the tool tip says why the title gave nothing.
QString rowReason(const engine::RowFact &fact)
{
    if (!fact.inScope)
        return {};
    QString reason = statusReason(fact.status, fact.error);
    if (!fact.numberAlone)
        return reason;
    QString alone = QStringLiteral("没有可用的歌名：%1\n新名字只有序号").arg(statusReason(*fact.numberAlone, 0));
    if (fact.status == engine::RowStatus::AlreadyNamed)
        return alone + QStringLiteral("，文件已经是这个名字");
    return reason.isEmpty() ? alone : alone + u'\n' + reason;
}

QString rowToolTip(const QString &text, bool cut, const QString &reason)
{
    if (!cut)
        return reason;
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

} // namespace kelvaro::ui
