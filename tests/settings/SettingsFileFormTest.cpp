// The settings file as QSettings wrote and read it for this program, read and written by the
// program's own store: both ways, with equal values, and everything else in the file kept.
#include "settings/FileSettingsStore.h"
#include "settings/IniFile.h"
#include "tests/support/Files.h"
#include "tests/support/QtSettingsStore.h"
#include "tests/support/TempDir.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

// One row is one value stored under one key. Each row runs through both directions, from QSettings
// to the store and back, and its name becomes part of the test's name.
struct StoredValue
{
    const char *name;
    const char *section;
    const char *key;
    // A std::string and not a char pointer, because the "Zero byte" row holds a NUL in the middle;
    // its literal carries the s suffix so that the length is kept.
    std::string value;
};

// Every kind of value the program stores, and the characters QSettings quotes or escapes.
const StoredValue kValues[] = {
    {"Switch on", "Dawnfetch", "UseProxy", "YES"},
    {"Switch off", "Dawnfetch", "isDialUp", "NO"},
    {"Active FTP switch", "Dawnfetch", "UseActiveFTP", "YES"},
    {"Start with the list switch", "Settings", "StartWithList", "NO"},
    {"Watch copied links switch", "Settings", "WatchClipboard", "YES"},
    {"Download link extensions", "Settings", "LinkExtensions", "zip iso deb mp4 tar.gz"},
    {"Where downloads are saved", "Settings", "SaveIn", "Folder"},
    {"A picked folder with blanks and accents", "Settings", "SaveFolder",
        "/media/usb/Films d'été, 2027"},
    {"Keep in the panel switch", "Settings", "KeepInPanel", "YES"},
    {"Number", "Dawnfetch", "HTTPport", "8080"},
    {"Host name", "Dawnfetch", "HTTPaddr", "proxy.example.org"},
    {"Entry name with blanks", "Dawnfetch", "Connection", "Orrin Dial-Up Line 2"},
    {"Protected password", "Dawnfetch", "Password",
        "protected1:q83vEjRWeJ+rze8SNFZ4kKvN7xI0VniQ/bbb=="},
    {"Password in the clear of an earlier version", "Dawnfetch", "Password", "s3cret; pass"},
    {"Proxy user name", "Dawnfetch", "HTTPuser", "proxy user@example.org"},
    {"Protected proxy password", "Dawnfetch", "FTPpassword",
        "protected1:q83vEjRWeJ+rze8SNFZ4kKvN7xI0VniQ/bbb=="},
    {"Number of logins", "Logins", "Count", "2"},
    {"Login's site", "Logins", "Host1", "files.example.org"},
    {"Login's protected password", "Logins", "Password1",
        "protected1:q83vEjRWeJ+rze8SNFZ4kKvN7xI0VniQ/bbb=="},
    {"Login's tick", "Logins", "AllowFtp1", "YES"},
    {"Window placement", "Settings", "WindowPos", "0,1,-1,-1,-8,-31,120,80,760,610"},
    {"Address with a query", "SavedURLs", "BinURL0", "http://alpha/dl?x=1&y=2"},
    {"Address with commas", "SavedURLs", "BinURL1", "http://alpha/a,b,c.zip"},
    {"Address with quotes", "SavedURLs", "BinURL2", "http://alpha/\"quoted\" name.zip"},
    {"Address with blanks", "SavedURLs", "BinURL3", "ftp://beta/pub/my file.tar.gz"},
    {"Address with blanks at both ends", "SavedURLs", "BinURL4", "  http://alpha/f.zip  "},
    {"Address not in ASCII", "SavedURLs", "FailedURL0", "http://例え.jp/Grüße.zip"},
    {"Address with a backslash", "SavedURLs", "FailedURL1", "http://alpha/back\\slash"},
    {"Address with a semicolon", "SavedURLs", "FailedURL2", "http://alpha/a;b=c"},
    {"Text beginning with an at sign", "SavedURLs", "CancelURL0", "@home"},
    {"Text in the form of a typed value", "SavedURLs", "CancelURL1", "@String(x)"},
    {"Control characters", "SavedURLs", "CancelURL2",
        "tab\there\nline\x01"
        "9\x7f"},
    {"Zero byte", "SavedURLs", "CancelURL3",
        "a\0"
        "1b"s},
    {"Free slot", "SavedURLs", "CancelURL4", ""},
};

// Each row gets a new fixture and so an empty folder. The store has no protector, which is enough
// because these tests call ReadString and WriteString alone; the "protected1:" values in the table
// are plain text to them.
class SettingsFileForm : public testing::TestWithParam<StoredValue>
{
protected:
    std::string File() const { return m_dir.File("Dawnfetch.conf"); }

    // Declared above m_store, whose initialiser calls File() and so needs m_dir to exist already.
    TempDir m_dir;
    FileSettingsStore m_store {File(), nullptr};
};

// Gives back the QVariant and not its text, so that the caller can also check which type QSettings
// took the value for.
QVariant QtValue(const std::string &path, const StoredValue &row)
{
    const QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
    return settings.value(QString::fromLatin1(row.section) + '/' + QString::fromLatin1(row.key));
}

TEST_P(SettingsFileForm, WrittenByQSettingsReadsTheSame)
{
    const StoredValue &row = GetParam();
    {
        // The braces matter: QSettings writes its pending changes at the latest when it is
        // destroyed, so the file is complete before the store reads it.
        QSettings settings(QString::fromStdString(File()), QSettings::IniFormat);
        // A second key beside the row's own. When it still reads "before" at the end, the row's
        // value has not spilled into its neighbour, whatever quotes or escapes it needed.
        settings.setValue("Dawnfetch/UserName", "before");
        settings.setValue(QString::fromLatin1(row.section) + '/' + QString::fromLatin1(row.key),
            QString::fromStdString(row.value));
        settings.setValue("Settings/zzz", "after");
    }
    EXPECT_EQ(m_store.ReadString(row.section, row.key), row.value) << ReadFileText(File());
    // The s suffix makes this a comparison of text; two char pointers would be compared by
    // address. A row for UserName itself would have replaced "before", so it is left out of the
    // check.
    if (row.key != "UserName"s) {
        EXPECT_EQ(m_store.ReadString("Dawnfetch", "UserName"), "before");
    }
}

TEST_P(SettingsFileForm, WrittenByTheStoreReadsTheSameInQSettings)
{
    const StoredValue &row = GetParam();
    // Into a file QSettings wrote, and into a new one.
    for (const bool fresh : {false, true}) {
        // Both passes start without a file. The first then lets QSettings make one in which the
        // key already has a value, so the store must replace a line; in the second the store has
        // to make the file, the section and the key itself.
        std::filesystem::remove(File());
        if (!fresh) {
            QSettings settings(QString::fromStdString(File()), QSettings::IniFormat);
            settings.setValue(
                QString::fromLatin1(row.section) + '/' + QString::fromLatin1(row.key), "old value");
            // A value with a comma in a section the store is not asked to touch; it is read again
            // after the write to show that it was kept.
            settings.setValue("Other/kept", "a, b");
        }
        ASSERT_TRUE(m_store.WriteString(row.section, row.key, row.value));
        const QVariant value = QtValue(File(), row);
        EXPECT_EQ(value.typeId(), QMetaType::QString) << ReadFileText(File());
        EXPECT_EQ(value.toString().toStdString(), row.value) << ReadFileText(File());
        if (!fresh) {
            EXPECT_EQ(QtSettingsStore(File()).ReadString("Other", "kept"), "a, b");
        }
        // And once more through the store.
        EXPECT_EQ(m_store.ReadString(row.section, row.key), row.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SettingsFileForm, testing::ValuesIn(kValues),
    [](const testing::TestParamInfo<StoredValue> &info) {
        // GoogleTest accepts letters, digits and underscores in these names, so other characters
        // become underscores: "Login's tick" turns into Login_s_tick. Two rows must not end up
        // with the same name. The cast is needed because isalnum is undefined for negative char
        // values, which bytes outside ASCII can be.
        std::string name;
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Files edited by hand read as QSettings reads them.
struct HandWritten
{
    // Passed to GoogleTest unchanged, so it may hold only letters, digits and underscores and must
    // be unique in the table.
    const char *name;
    std::string text;
};

// No row states an expected value: whatever QSettings reads is the right answer, so a new case
// needs just a name and a text. Some rows hold more than they seem to. In \x42C the C is a hex
// digit too, which tests how far a hex escape reaches; %53 and %6B are the letters S and k; the
// line j=1 follows a quote that is never closed; and the row ending in a backslash has no line
// end.
const HandWritten kHandWritten[] = {
    {"UnquotedList", "[S]\nk=a, b ,c\n"},
    {"QuotedPiecesOfAList", "[S]\nk=\"a\" , \" b\"\n"},
    {"CommentAfterTheValue", "[S]\nk=value ; a note\n"},
    {"CommentLines", "; first\n[S]\n;k=no\nk=yes\n"},
    {"HexAndOctalEscapes", "[S]\nk=\\x41\\x42C\\101\\x20\n"},
    {"BlanksAroundTheValue", "[S]\nk =   spaced out   \n"},
    {"QuotedValueOverTwoLines", "[S]\nk=\"one\ntwo\"\n"},
    {"ContinuedLine", "[S]\nk=one\\\ntwo\n"},
    {"UnterminatedQuote", "[S]\nk=\"open\nj=1\n"},
    {"BackslashAtTheEnd", "[S]\nk=ends \\"},
    {"TypedValues", "[S]\nk=@ByteArray(bytes)\n"},
    {"InvalidValue", "[S]\nk=@Invalid()\n"},
    {"GeometryValue", "[S]\nk=@Rect(1 2 3 4)\n"},
    {"ListOfAtSigns", "[S]\nk=@@x,@@y\n"},
    {"ListOfOtherKinds", "[S]\nk=@x,y\n"},
    {"KeyTwice", "[S]\nk=first\nk=second\n"},
    {"SectionTwice", "[S]\nk=first\n[T]\nj=1\n[S]\nk=second\n"},
    {"SectionAndKeyInOtherCase", "[s]\nK=no\n[S]\nk=yes\n"},
    {"EscapedNames", "[%53]\n%6B=yes\n"},
    {"WindowsLineEnds", "[S]\r\nk=yes\r\nj=no\r\n"},
    {"ByteOrderMark", "\xEF\xBB\xBF[S]\nk=yes\n"},
    {"BlanksBeforeTheSection", "  \n\t[ S ]\n  k  =  yes\n"},
};

class HandWrittenFile : public testing::TestWithParam<HandWritten>
{
};

TEST_P(HandWrittenFile, ReadsAsQSettingsReadsIt)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf");
    WriteFileText(path, GetParam().text);
    const FileSettingsStore store(path, nullptr);
    const QtSettingsStore qt(path);
    // The key j shows whether a line after a broken or continued value is still found, and K
    // differs from k only in case. Rows without one of these keys check that both readers treat an
    // absent key alike.
    for (const char *key : {"k", "j", "K"})
        EXPECT_EQ(store.ReadString("S", key), qt.ReadString("S", key)) << key;
}

INSTANTIATE_TEST_SUITE_P(Files, HandWrittenFile, testing::ValuesIn(kHandWritten),
    [](const testing::TestParamInfo<HandWritten> &info) { return std::string(info.param.name); });

TEST(SettingsFile, AWriteChangesOnlyItsOwnLineAndKeepsEverythingElseByteForByte)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf");
    // Each part is something a careless rewrite would lose: a comment line, a key the program
    // doesn't know, blanks round an equals sign, a note after a value, a quoted list-like value
    // and a section of somebody else's.
    const std::string before = "; kept by hand\n"
                               "[General]\n"
                               "unknown=1\n"
                               "\n"
                               "[Dawnfetch]\n"
                               "isDialUp = NO   ; direct\n"
                               "FutureKey=\"a, b\"\n"
                               "\n"
                               "[Recent File List]\n"
                               "File1=C:\\\\old.dl\n";
    WriteFileText(path, before);
    FileSettingsStore store(path, nullptr);
    // The three writes take three paths. The first swaps NO for YES within its line and keeps the
    // blanks and the note. The second adds a key after the last one of its section, above the
    // blank line that parts it from the next. The third adds a section at the end, after a blank
    // line, and quotes the value because of its comma.
    ASSERT_TRUE(store.WriteString("Dawnfetch", "isDialUp", "YES"));
    ASSERT_TRUE(store.WriteString("Dawnfetch", "UseProxy", "NO"));
    ASSERT_TRUE(store.WriteString("SavedURLs", "BinURL0", "http://alpha/a,b.zip"));
    EXPECT_EQ(ReadFileText(path),
        "; kept by hand\n"
        "[General]\n"
        "unknown=1\n"
        "\n"
        "[Dawnfetch]\n"
        "isDialUp = YES   ; direct\n"
        "FutureKey=\"a, b\"\n"
        "UseProxy=NO\n"
        "\n"
        "[Recent File List]\n"
        "File1=C:\\\\old.dl\n"
        "\n"
        "[SavedURLs]\n"
        "BinURL0=\"http://alpha/a,b.zip\"\n");
    const QtSettingsStore qt(path);
    EXPECT_EQ(qt.ReadString("Dawnfetch", "FutureKey"), "a, b");
    // Two backslashes in the file stand for one in the value; the C++ literals double each of them
    // again.
    EXPECT_EQ(qt.ReadString("Recent File List", "File1"), "C:\\old.dl");
    EXPECT_EQ(qt.ReadString("Dawnfetch", "isDialUp"), "YES");
    EXPECT_EQ(qt.ReadString("SavedURLs", "BinURL0"), "http://alpha/a,b.zip");
}

TEST(SettingsFile, ADamagedFileReadsWhatItCanAndIsNeverCut)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf");
    // The first literal ends after \x7f because the E that follows is a hex digit and would be
    // taken into the escape. The s suffix at the end covers the whole joined literal and keeps the
    // three zero bytes, at which a plain C string would end.
    const std::string damaged = "\x7f"
                                "ELF\x02\x01\x01\0\0\0garbage without equals\n"
                                "[Dawnfetch\n"
                                "=no key\n"
                                "[Dawnfetch]\n"
                                "UseProxy=YES\n"
                                "HTTPaddr=\"unterminated\n"s;
    WriteFileText(path, damaged);
    FileSettingsStore store(path, nullptr);
    const QtSettingsStore qt(path);
    // The known value is checked first, so that the comparison with Qt below can't pass merely
    // because both read nothing. For the unterminated HTTPaddr only agreement with Qt is asked.
    EXPECT_EQ(store.ReadString("Dawnfetch", "UseProxy"), "YES");
    EXPECT_EQ(store.ReadString("Dawnfetch", "UseProxy"), qt.ReadString("Dawnfetch", "UseProxy"));
    EXPECT_EQ(store.ReadString("Dawnfetch", "HTTPaddr"), qt.ReadString("Dawnfetch", "HTTPaddr"));

    ASSERT_TRUE(store.WriteString("Dawnfetch", "FTPport", "21"));
    const std::string after = ReadFileText(path);
    // Only the new line was added; not a byte of the old file is lost.
    const std::size_t added = after.find("FTPport=21\n");
    // The place of the new line is searched for and not assumed: the section ends inside an open
    // quote, so a line put at the very end would become part of HTTPaddr.
    ASSERT_NE(added, std::string::npos) << after;
    // Cuts the new line out again and expects the old bytes. "FTPport=21" and its line end make
    // the 11 characters that are skipped.
    EXPECT_EQ(after.substr(0, added) + after.substr(added + 11), damaged);
    EXPECT_EQ(store.ReadString("Dawnfetch", "FTPport"), "21");
    EXPECT_EQ(store.ReadString("Dawnfetch", "UseProxy"), "YES");
}

TEST(SettingsFile, AFileThatCanNotBeReadIsNotReplaced)
{
    TempDir dir;
    // A folder where the file should be: it can be opened but not read.
    const std::string path = dir.File("Dawnfetch.conf");
    std::filesystem::create_directory(path);
    // A file inside the folder shows afterwards that the folder was neither removed nor replaced
    // by the refused write.
    std::ofstream(path + "/inside") << "kept\n";
    FileSettingsStore store(path, nullptr);
    EXPECT_FALSE(store.WriteString("Dawnfetch", "UseProxy", "YES"));
    EXPECT_EQ(ReadFileText(path + "/inside"), "kept\n");
}

TEST(SettingsFile, WritesOfQSettingsAndOfTheStoreAtOnceAreAllKept)
{
    TempDir dir;
    const std::string path = dir.File("Dawnfetch.conf");
    constexpr int kWrites = 40;
    // Each write changes one key of a file that both sides share, so a side that worked from a
    // stale copy would drop keys the other had just added. The two use separate sections and key
    // names, which makes each lost write visible by itself.
    std::thread qt([&] {
        QtSettingsStore window(path);
        for (int i = 0; i < kWrites; ++i)
            EXPECT_TRUE(window.WriteString("Dawnfetch", "qt" + std::to_string(i), "v"));
    });
    FileSettingsStore store(path, nullptr);
    // EXPECT and not ASSERT in this loop: leaving the test early would destroy a thread that is
    // still joinable, and that ends the whole program.
    for (int i = 0; i < kWrites; ++i)
        EXPECT_TRUE(store.WriteString("SavedURLs", "own" + std::to_string(i), "http://a/b,c"));
    // Reading has to wait for this, as the other thread may still be writing after the loop above
    // is done.
    qt.join();
    const QtSettingsStore reader(path);
    for (int i = 0; i < kWrites; ++i) {
        // Each side reads what the other wrote, 40 keys apiece, and the comma in the store's
        // values makes its quoting count as well.
        EXPECT_EQ(store.ReadString("Dawnfetch", "qt" + std::to_string(i)), "v") << i;
        EXPECT_EQ(reader.ReadString("SavedURLs", "own" + std::to_string(i)), "http://a/b,c") << i;
    }
}

} // namespace

// An open quote takes in all that follows up to the end of the file, so a line simply added there
// would change the broken value and not be found as a key. The rows go through the places where a
// new or changed line can belong.
TEST(SettingsFile, AWriteIntoAFileEndingInsideAQuoteLeavesEveryOtherKeyReadingAsItDid)
{
    struct Key
    {
        const char *section;
        const char *key;
    };
    // In the first row a section added at the end would fall inside the quote, and one put at the
    // very top would take in the keys top and second; the write is expected to be refused. In the
    // second row still=inside belongs to the open quote, so it reads as empty before the write and
    // must read as empty after it.
    const struct
    {
        const char *name;
        std::string text;
        std::vector<Key> others;
        Key written;
        bool done; // the write can be made without changing another key; else it is refused
    } cases[] = {
        {"a new section, keys above the first header",
            "top=1\nsecond=2\n[Settings]\nbroken=\"open\n",
            {{"", "top"}, {"", "second"}, {"Settings", "broken"}}, {"Dawnfetch", "isDialUp"},
            false},
        {"a new section, a header first",
            "[Dawnfetch]\nUseProxy=YES\n[Settings]\nbroken=\"open\nstill=inside\n",
            {{"Dawnfetch", "UseProxy"}, {"Settings", "broken"}, {"Settings", "still"}},
            {"SavedURLs", "BinURL0"}, true},
        {"a new key in the section before the quote",
            "top=1\n[Dawnfetch]\nUseProxy=YES\n[Settings]\nbroken=\"open\n",
            {{"", "top"}, {"Dawnfetch", "UseProxy"}, {"Settings", "broken"}},
            {"Dawnfetch", "HTTPaddr"}, true},
        {"a new key in the section with the quote", "top=1\n[Settings]\nbroken=\"open\n",
            {{"", "top"}, {"Settings", "broken"}}, {"Settings", "StartWithList"}, true},
        {"a key that is there, before the quote",
            "top=1\n[Dawnfetch]\nUseProxy=YES\n[Settings]\nbroken=\"open\n",
            {{"", "top"}, {"Settings", "broken"}}, {"Dawnfetch", "UseProxy"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Dawnfetch.conf");
        WriteFileText(path, c.text);
        // As QSettings reads it; a key above every header has no section. (The value written is
        // longer than any it replaces: QSettings reads a file again only when its size or time
        // has changed.)
        const auto read = [&path](const Key &key) {
            const QString name = QString::fromUtf8(key.section).isEmpty()
                ? QString::fromUtf8(key.key)
                : QString::fromUtf8(key.section) + '/' + QString::fromUtf8(key.key);
            return QSettings(QString::fromStdString(path), QSettings::IniFormat)
                .value(name)
                .toString()
                .toStdString();
        };
        // Taken through QSettings before the store touches the file; these readings, and not
        // values written out by hand, are what the later ones are held against.
        std::vector<std::string> before;
        for (const Key &other : c.others)
            before.push_back(read(other));
        FileSettingsStore store(path, nullptr);
        EXPECT_EQ(store.WriteString(c.written.section, c.written.key, "a new value"), c.done);
        for (std::size_t index = 0; index < c.others.size(); ++index) {
            SCOPED_TRACE(std::string(c.others[index].section) + "/" + c.others[index].key);
            EXPECT_EQ(read(c.others[index]), before[index]);
        }
        if (c.done) {
            EXPECT_EQ(read(c.written), "a new value");
            // Both readers must find the new value, since a line that had landed inside the quote
            // would be missing for them.
            EXPECT_EQ(store.ReadString(c.written.section, c.written.key), "a new value");
        } else {
            // A refusal must leave the file byte for byte as it was, not just its values.
            EXPECT_EQ(ReadFileText(path), c.text);
        }
    }
}
