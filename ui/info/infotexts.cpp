// SPDX-License-Identifier: MIT
#include "ui/info/infotexts.h"

#include "ui/info/contact.h"

namespace kelvaro::ui {

// Each paragraph begins with three spaces, and the last one ends with a space and then the
// author's address.
QString whyText()
{
    const QStringList paragraphs = {
        QStringLiteral(
            "   经常下载整个专集的mp3文件，可是下载后的歌曲往往是以序列的数字为文件名的，而歌曲名等信息存放在mp3歌曲"
            "的ID3中。然后就是经常往复地做复制、粘贴的工作，就是为了让每个歌曲的文件名就是这个歌曲名，日后找起来方便"
            "点而已。"),
        QStringLiteral(
            "   日子久了，难免会生厌，于是萌发了做个小程序来偷懒的念头，这就是为什么会有这个Kelvaro的原因了。"),
        QStringLiteral(
            "   只要你下载的歌曲的ID3里有歌名信息，这个软件就可以帮你把整个目录中的所有文件或者选定的文件改名为歌曲"
            "的名字，同时，还可以附加歌曲的序号。"),
        QStringLiteral("   如果你觉得这个软件对你有用，就尽管用，如果你喜欢，或有什么意见，就发个mail给我吧 ") +
            kAuthorEmail,
    };
    // frmWhy turns each CR LF pair back into a single newline before it shows the text.
    return paragraphs.join(QStringLiteral("\r\n"));
}

QStringList versionTexts()
{
    // There are three entries for the five boxes of the history window. A box past the end of this
    // list gets empty text, and HistoryAnimation moves only its first entry_count (3) boxes.
    return {
        QStringLiteral("0.8版： 有了基本的功能，但很容易在进行文件操作时出错，只有一个是否加数字设置内容"),
        QStringLiteral("0.9版： 丰富了出错的处理，应该不会经常出错了，加了可以选择一部分文件进行转换的功能"),
        QStringLiteral("1.0版： 界面美化了一下，并交付") + kWebsite + QStringLiteral("予以发布"),
    };
}

} // namespace kelvaro::ui
