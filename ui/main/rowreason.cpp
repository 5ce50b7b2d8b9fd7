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

// Which code page the tags were read in, and why, where the user may want to know or to change it.
QString noteText(engine::ReadingNote note)
{
    switch (note) {
    case engine::ReadingNote::None:
        break;
    case engine::ReadingNote::LooksBig5:
        return QStringLiteral("标签里的文字像是繁体中文（Big5），\n在“%1”菜单选“%2”或“%3”就会按它读")
            .arg(kSettingsMenuCaption, kBig5Caption, kAutoEncodingCaption);
    case engine::ReadingNote::ReadAsBig5:
        return QStringLiteral("按%1读标签：这个目录的标签像是Big5文字").arg(kBig5Caption);
    case engine::ReadingNote::ReadAsGbk:
        return QStringLiteral("按%1读标签：这个目录的标签不像Big5文字").arg(kGbkCaption);
    }
    return {};
}

// A name that is the number alone looks like a good one: the tool tip says why the title gave nothing.
QString factReason(const engine::RowFact &fact)
{
    QString reason = statusReason(fact.status, fact.error);
    if (!fact.numberAlone)
        return reason;
    QString alone = QStringLiteral("没有可用的歌名：%1\n新名字只有序号").arg(statusReason(*fact.numberAlone, 0));
    if (fact.status == engine::RowStatus::AlreadyNamed)
        return alone + QStringLiteral("，文件已经是这个名字");
    return reason.isEmpty() ? alone : alone + u'\n' + reason;
}

} // namespace

QString rowReason(const engine::RowFact &fact, engine::ReadingNote note)
{
    if (!fact.inScope)
        return {};
    const QString reason = factReason(fact);
    const QString noted = noteText(note);
    if (noted.isEmpty() || reason.isEmpty())
        return reason + noted;
    return reason + u'\n' + noted;
}

std::vector<engine::ReadingNote> readingNotes(const engine::FileTable &table)
{
    std::vector<engine::ReadingNote> notes(table.facts.size());
    for (std::size_t row = 0; row < notes.size(); ++row)
        notes[row] = engine::readingNote(table, row);
    return notes;
}

QString rowToolTip(const QString &text, bool cut, const QString &reason)
{
    if (!cut)
        return reason;
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

} // namespace kelvaro::ui
