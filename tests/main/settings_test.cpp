// SPDX-License-Identifier: MIT
#include "tests/support/tempdir.h"
#include "ui/main/settings.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using kelvaro::engine::Numbering;
using kelvaro::engine::Scope;
using kelvaro::engine::TagEncoding;
using kelvaro::testing::TempDir;
using kelvaro::ui::Settings;
using kelvaro::ui::storedMenuIndex;

namespace {

// A settings file of its own for each case: QSettings caches what it read by file name.
class Store
{
public:
    // Starts with `ini` as the file's text, or with no file.
    explicit Store(std::optional<std::string> ini = std::nullopt)
    {
        // Each IniFormat user-scope QSettings for "Kelvaro"/"Kelvaro" now reads and writes
        // <dir>/Kelvaro/Kelvaro.ini, so the constructor can seed that exact file; the path is
        // process-wide, so the Store built last wins.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_dir.path()));
        // The organization folder must exist before the seed text can be written into it.
        std::filesystem::create_directory(m_dir.file("Kelvaro"));
        if (ini)
            m_dir.write("Kelvaro/Kelvaro.ini", *ini);
    }

    // Raw file text, used to check the exact lines that were written, independent of how QSettings
    // reads them back.
    std::string onDisk() const { return kelvaro::testing::readFile(m_dir.file("Kelvaro/Kelvaro.ini")); }
    // Reads through a fresh QSettings under the "setting" group; an invalid QVariant means the key
    // is absent.
    QVariant value(const QString &key) const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "Kelvaro", "Kelvaro").value("setting/" + key);
    }

private:
    TempDir m_dir;
};

// A home folder of the test's own, the default work folder.
class StoredSettings : public ::testing::Test
{
protected:
    // m_home is built before the body runs, so HOME can point at it; the old value is restored
    // when each test ends.
    StoredSettings() : m_oldHome(qgetenv("HOME")) { qputenv("HOME", QByteArray::fromStdString(m_home.path())); }
    ~StoredSettings() override { qputenv("HOME", m_oldHome); }

    // A default Settings with load run on it, so every check sees only what the current store
    // holds.
    static Settings loaded()
    {
        Settings settings;
        settings.load();
        return settings;
    }

    TempDir m_home;
    QByteArray m_oldHome;
};

} // namespace

// Text counts when, after blanks, a sign, leading zeros or an all-zero fraction, it is a whole
// number in [0, items); anything else gives item 0. Out-of-range values are not folded back, so
// "65537" and "-32768" both give 0.
TEST(StoredMode, OnlyWholeNumbersInRangeNameAnItem)
{
    struct Case
    {
        const char *text;
        int items;
        int index;
    };
    const Case cases[] = {
        {"0", 3, 0},      {"1", 3, 1},     {"2", 3, 2},   {" 2 ", 3, 2},  {"+1", 2, 1},
        {"-0", 2, 0},     {"002", 3, 2},   {"1.0", 2, 1}, {"1.00", 3, 1}, {"3", 3, 0},
        {"2", 2, 0},      {"-1", 3, 0},    {"", 3, 0},    {"x", 3, 0},    {"1x", 3, 0},
        {"1.5", 3, 0},    {".", 3, 0},     {"+", 3, 0},   {"1 2", 3, 0},  {"99999999999999999999", 3, 0},
        {"-32768", 3, 0}, {"65537", 3, 0},
    };
    for (const Case &c : cases) {
        // Each failure names both the text and the item count, since "2" is valid for 3 items but
        // not for 2.
        SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.items));
        EXPECT_EQ(storedMenuIndex(c.text, c.items), c.index);
    }
}

// Files as earlier runs or a hand at the keyboard left them. "<home>" stands for the home folder.
TEST_F(StoredSettings, LoadTakesEachValueByItsRule)
{
    // addnumber maps 0/1/2 to None/FromOldName/Sequence and ConvertAll maps 0/1 to All/Selected by
    // the menu-index rule; keys outside [setting] are ignored. An absent lastpath falls back to
    // home, but an empty one stays empty.
    const struct
    {
        const char *name;
        std::optional<std::string> ini;
        std::string lastPath;
        Numbering numbering;
        Scope scope;
    } cases[] = {
        {"no file", std::nullopt, "<home>", Numbering::None, Scope::All},
        {"empty section", "[setting]\n", "<home>", Numbering::None, Scope::All},
        {"all three", "[setting]\nlastpath=/music/album\naddnumber=1\nConvertAll=0\n", "/music/album",
         Numbering::FromOldName, Scope::All},
        {"last items", "[setting]\naddnumber=2\nConvertAll=1\n", "<home>", Numbering::Sequence, Scope::Selected},
        {"blanks and a fraction", "[setting]\naddnumber=\" 2 \"\nConvertAll=1.0\n", "<home>", Numbering::Sequence,
         Scope::Selected},
        {"one beyond the items", "[setting]\naddnumber=3\nConvertAll=2\n", "<home>", Numbering::None, Scope::All},
        {"negative and a word", "[setting]\naddnumber=-1\nConvertAll=x\n", "<home>", Numbering::None, Scope::All},
        {"a list and nothing", "[setting]\naddnumber=1,2\nConvertAll=\n", "<home>", Numbering::None, Scope::All},
        {"another section", "[other]\nlastpath=/x\naddnumber=2\nConvertAll=1\n", "<home>", Numbering::None, Scope::All},
        {"GBK path", "[setting]\nlastpath=@ByteArray(/home/me/\\xd2\\xf4\\xc0\\xd6)\n", "/home/me/\xd2\xf4\xc0\xd6",
         Numbering::None, Scope::All},
        {"comma in a path written by hand", "[setting]\nlastpath=/home/me/\xe9\x9f\xb3,live\n",
         "/home/me/\xe9\x9f\xb3,live", Numbering::None, Scope::All},
        {"empty path", "[setting]\nlastpath=\n", "", Numbering::None, Scope::All},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, built before loading, so load sees this case's file and no
        // cached earlier one.
        const Store store(c.ini);
        const Settings settings = loaded();
        // "<home>" is replaced by the HOME folder the fixture set.
        EXPECT_EQ(settings.lastPath, c.lastPath == "<home>" ? m_home.path() : c.lastPath);
        EXPECT_EQ(settings.numbering, c.numbering);
        EXPECT_EQ(settings.scope, c.scope);
    }
}

// The title source is a switch of its own: on only for the "1" that 退出 writes.
TEST_F(StoredSettings, TitleSourceIsId3v2OnlyForOne)
{
    // id3v2 needs the exact text "1" after QSettings strips quotes: "\"1\"" counts, but "01",
    // "1.0", " 1 " (its quoted blanks kept) and "true" do not.
    const struct
    {
        std::optional<std::string> ini;
        bool preferId3v2;
    } cases[] = {
        {std::nullopt, false},
        {"[setting]\n", false},
        {"[setting]\nid3v2=1\n", true},
        {"[setting]\nid3v2=0\n", false},
        {"[setting]\nid3v2=\"1\"\n", true},
        {"[setting]\nid3v2=2\n", false},
        {"[setting]\nid3v2=-1\n", false},
        {"[setting]\nid3v2=01\n", false},
        {"[setting]\nid3v2=1.0\n", false},
        {"[setting]\nid3v2=\" 1 \"\n", false},
        {"[setting]\nid3v2=true\n", false},
        {"[setting]\nid3v2=1,1\n", false},
        {"[setting]\nid3v2=\n", false},
        {"[other]\nid3v2=1\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini.value_or("no file"));
        const Store store(c.ini);
        EXPECT_EQ(loaded().preferId3v2, c.preferId3v2);
    }
}

// Saving writes each mode as its menu index in digits, and loading reads the same modes back.
TEST_F(StoredSettings, SaveWritesTheModesAsDigits)
{
    const struct
    {
        Numbering numbering;
        Scope scope;
        bool preferId3v2;
        const char *addnumber;
        const char *convertAll;
        const char *id3v2;
    } cases[] = {
        {Numbering::None, Scope::All, false, "addnumber=0\n", "ConvertAll=0\n", "id3v2=0\n"},
        {Numbering::FromOldName, Scope::Selected, true, "addnumber=1\n", "ConvertAll=1\n", "id3v2=1\n"},
        {Numbering::Sequence, Scope::All, false, "addnumber=2\n", "ConvertAll=0\n", "id3v2=0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addnumber);
        // An empty store for each case, so the text searched comes from this save alone.
        const Store store;
        Settings settings;
        settings.lastPath = "/music/album";
        settings.numbering = c.numbering;
        settings.scope = c.scope;
        settings.preferId3v2 = c.preferId3v2;
        settings.save();
        const std::string ini = store.onDisk();
        // Substring searches check the group header and each line without depending on the order
        // of keys.
        EXPECT_NE(ini.find("[setting]\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find(c.addnumber), std::string::npos) << ini;
        EXPECT_NE(ini.find(c.convertAll), std::string::npos) << ini;
        EXPECT_NE(ini.find(c.id3v2), std::string::npos) << ini;
        EXPECT_NE(ini.find("lastpath=/music/album\n"), std::string::npos) << ini;
        const Settings back = loaded();
        EXPECT_EQ(back.numbering, c.numbering);
        EXPECT_EQ(back.scope, c.scope);
        EXPECT_EQ(back.preferId3v2, c.preferId3v2);
    }
}

// The code page of the tags is a key that older stores lack: only the three names 退出 writes choose one, and
// anything else is the GBK those stores were read in.
TEST_F(StoredSettings, EncodingIsOneOfThreeNamesElseGbk)
{
    // Only the exact lower-case names choose an encoding: quotes are stripped, but case, blanks,
    // lists and numbers all fall back to Gbk, as does a missing key.
    const struct
    {
        std::optional<std::string> ini;
        TagEncoding encoding;
    } cases[] = {
        {std::nullopt, TagEncoding::Gbk},
        {"[setting]\naddnumber=1\n", TagEncoding::Gbk},
        {"[setting]\nencoding=gbk\n", TagEncoding::Gbk},
        {"[setting]\nencoding=big5\n", TagEncoding::Big5},
        {"[setting]\nencoding=auto\n", TagEncoding::Auto},
        {"[setting]\nencoding=\"big5\"\n", TagEncoding::Big5},
        {"[setting]\nencoding=nonsense\n", TagEncoding::Gbk},
        {"[setting]\nencoding=BIG5\n", TagEncoding::Gbk},
        {"[setting]\nencoding=\" auto \"\n", TagEncoding::Gbk},
        {"[setting]\nencoding=big5,auto\n", TagEncoding::Gbk},
        {"[setting]\nencoding=1\n", TagEncoding::Gbk},
        {"[setting]\nencoding=\n", TagEncoding::Gbk},
        {"[other]\nencoding=big5\n", TagEncoding::Gbk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini.value_or("no file"));
        const Store store(c.ini);
        EXPECT_EQ(loaded().encoding, c.encoding);
    }
}

TEST_F(StoredSettings, SaveWritesTheEncodingByName)
{
    const struct
    {
        TagEncoding encoding;
        const char *line;
    } cases[] = {
        {TagEncoding::Gbk, "encoding=gbk\n"},
        {TagEncoding::Big5, "encoding=big5\n"},
        {TagEncoding::Auto, "encoding=auto\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Seeding "auto" means the Gbk case shows that save overwrites the key rather than leaving
        // the old value.
        const Store store("[setting]\nencoding=auto\n");
        Settings settings = loaded();
        settings.encoding = c.encoding;
        settings.save();
        const std::string ini = store.onDisk();
        EXPECT_NE(ini.find(c.line), std::string::npos) << ini;
        EXPECT_EQ(loaded().encoding, c.encoding);
    }
}

// The chooser stores the folder on its own; the modes keep what the last 退出 stored.
TEST_F(StoredSettings, SavingTheWorkFolderLeavesTheModesAlone)
{
    // saveLastPath replaces only lastpath; every mode loads back as stored, not as the defaults of
    // the Settings that saved.
    const Store store("[setting]\nlastpath=/old\naddnumber=2\nConvertAll=1\nid3v2=1\nencoding=auto\n");
    Settings settings;
    settings.lastPath = "/new";
    settings.saveLastPath();
    const Settings back = loaded();
    EXPECT_EQ(back.lastPath, "/new");
    EXPECT_EQ(back.numbering, Numbering::Sequence);
    EXPECT_EQ(back.scope, Scope::Selected);
    EXPECT_TRUE(back.preferId3v2);
    EXPECT_EQ(back.encoding, TagEncoding::Auto);

    // A second Store moves the settings path to a new empty folder; saving the folder there must
    // not create any mode key.
    const Store empty;
    settings.saveLastPath();
    EXPECT_FALSE(empty.value("addnumber").isValid());
    EXPECT_FALSE(empty.value("ConvertAll").isValid());
    EXPECT_FALSE(empty.value("id3v2").isValid());
    EXPECT_FALSE(empty.value("encoding").isValid());
}

// The work folder goes into the store and comes back byte for byte; a UTF-8 path stays plain text, so
// a settings file written before reads as it did.
TEST_F(StoredSettings, WorkFolderRoundTripsByteForByte)
{
    // One store for all cases, so each save overwrites the previous case's lastpath.
    const Store store;
    const struct
    {
        const char *path;
        bool plainText;
    } cases[] = {
        {"/home/me/music", true},
        {"/home/me/音乐/", true},
        {"/home/me/\xd2\xf4\xc0\xd6", false},
        {"/home/me/a\xff"
         "b",
         false},
        {"@ByteArray(x)", true},
        {"/a,b;c=d \"e\"", true},
        {" /lead and trail ", true},
        {"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        Settings settings;
        settings.lastPath = c.path;
        settings.saveLastPath();
        EXPECT_EQ(loaded().lastPath, c.path);
        // Only a path that is not valid UTF-8 is written in @ByteArray form; valid text, even
        // "@ByteArray(x)" (QSettings escapes the leading @), commas, quotes, outer blanks or an
        // empty path, stays plain.
        EXPECT_EQ(store.onDisk().find("lastpath=@ByteArray(") != std::string::npos, !c.plainText);
        if (c.plainText) {
            const QVariant value = store.value("lastpath");
            // Reading it back as a QString proves that other readers of the file see plain text.
            EXPECT_EQ(value.typeId(), QMetaType::QString);
            EXPECT_EQ(value.toString(), QString::fromUtf8(c.path));
        }
        // A full save must keep the path byte for byte, just as saveLastPath does.
        settings.save();
        EXPECT_EQ(loaded().lastPath, c.path);
    }
}
