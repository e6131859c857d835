// Addresses from outside the address book's entry dialog: which words are download addresses,
// the addresses of a dropped text or uri list, the copied-link rule with its extensions, and the
// adding with room, which never drops an address.

#include "addressbook/IncomingAddresses.h"
#include "addressbook/CSavedURLStore.h"
#include "tests/support/CaseName.h"
#include "tests/support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Words = std::vector<std::string>;

namespace {

struct AddressCase
{
    const char *name;
    const char *word;
    bool address;
};

const AddressCase kAddressCases[] = {
    {"http", "http://example.org/a.zip", true},
    {"https with a port", "https://example.org:8443/pub/b.iso", true},
    {"ftp", "ftp://ftp.example.org/pub/c.tar.gz", true},
    {"scheme in capitals", "HTTPS://Example.org/D.ZIP", true},
    {"a host alone", "http://example.org", true},
    {"no host", "http:///a.zip", false},
    {"nothing after the scheme", "https://", false},
    {"another scheme", "file:///home/user/a.zip", false},
    {"ftps", "ftps://example.org/a.zip", false},
    {"no slashes", "http:example.org/a.zip", false},
    {"a word", "setup.zip", false},
    {"an option", "--minimized", false},
    {"a blank inside", "http://example.org/a b.zip", false},
    {"a line break inside", "http://example.org/a\r\nHost: evil", false},
    {"a tab inside", "http://example.org/a\t.zip", false},
    {"a right-to-left override", "http://example.org/\u202Egpj.exe.zip", false},
    {"a zero-width space", "http://example.org/a\u200B.zip", false},
    {"bytes that are not UTF-8", "http://example.org/\xff.zip", false},
    {"letters of another script", "http://example.org/\u00FCber.zip", true},
    {"empty", "", false},
};

class IsDownloadAddressTest : public testing::TestWithParam<AddressCase>
{
};

TEST_P(IsDownloadAddressTest, TellsAddressesFromOtherWords)
{
    EXPECT_EQ(IsDownloadAddress(GetParam().word), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Words, IsDownloadAddressTest, testing::ValuesIn(kAddressCases),
    [](const auto &row) { return CaseName(row.param.name); });

struct LinkCase
{
    const char *name;
    const char *text;
    bool taken;
};

// With the default extensions.
const LinkCase kLinkCases[] = {
    {"an archive", "https://example.org/pub/setup-2.5.zip", true},
    {"a disk image", "http://cdimage.example.org/debian-12.iso", true},
    {"a package", "ftp://ftp.example.org/pool/dawnfetch_2.5_amd64.deb", true},
    {"media", "https://media.example.org/talk.mp4", true},
    {"a tarball", "https://example.org/linux-6.1.tar.xz", true},
    {"extension in capitals", "HTTP://EXAMPLE.ORG/SETUP.ZIP", true},
    {"blanks and a line end around it", "  https://example.org/a.zip\n", true},
    {"a query after the name", "https://example.org/get/a.zip?mirror=2", true},
    {"a web page", "https://example.org/index.html", false},
    {"a site", "https://example.org/", false},
    {"a host alone", "https://example.org", false},
    {"the extension in the query only", "https://example.org/get?file=a.zip", false},
    {"the extension in the host only", "https://a.zip/", false},
    {"the extension in a folder", "https://example.org/a.zip/readme", false},
    {"a name that is only the extension", "https://example.org/.zip", false},
    {"two addresses", "https://example.org/a.zip https://example.org/b.zip", false},
    {"words around the address", "get https://example.org/a.zip now", false},
    {"another scheme", "file:///home/user/a.zip", false},
    {"a file name alone", "a.zip", false},
    {"an extension that is not listed", "https://example.org/a.pdf", false},
    {"empty", "", false},
};

class CopiedLinkTest : public testing::TestWithParam<LinkCase>
{
};

TEST_P(CopiedLinkTest, TakesOneAddressWithAListedExtension)
{
    EXPECT_EQ(IsCopiedDownloadLink(GetParam().text, ParseExtensionList("")), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Texts, CopiedLinkTest, testing::ValuesIn(kLinkCases),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace

TEST(IncomingAddresses, APlainTextGivesItsAddressesInOrderAndLeavesTheOtherWordsOut)
{
    EXPECT_EQ(AddressesInText("Get http://a.example/1.zip and\nftp://b.example/2.iso,\ttoo: x.zip "
                              "HTTPS://c.example/3.deb"),
        (Words {"http://a.example/1.zip", "ftp://b.example/2.iso", "HTTPS://c.example/3.deb"}));
    EXPECT_EQ(AddressesInText("(see <https://a.example/1.zip>) or \"ftp://b.example/2.iso\"."),
        (Words {"https://a.example/1.zip", "ftp://b.example/2.iso"}));
    EXPECT_EQ(AddressesInText("no address here"), Words {});
}

TEST(IncomingAddresses, AUriListGivesItsDownloadAddressesAndLeavesCommentsAndFilesOut)
{
    EXPECT_EQ(AddressesInUriList("# from the browser\r\nhttps://a.example/1.zip\r\n"
                                 "file:///home/u/2.zip\r\n\r\nftp://b.example/3.iso"),
        (Words {"https://a.example/1.zip", "ftp://b.example/3.iso"}));
    EXPECT_EQ(AddressesInUriList("file:///home/u/2.zip\r\n"), Words {});
}

TEST(IncomingAddresses, AnExtensionListTakesBlanksCommasAndDotsAndIgnoresLetterCase)
{
    EXPECT_EQ(ParseExtensionList(" .ZIP, iso;tar.gz  zip "), (Words {"zip", "iso", "tar.gz"}));
    const Words defaults = ParseExtensionList("");
    EXPECT_EQ(ParseExtensionList(" , . "), defaults);
    for (const char *kind : {"zip", "iso", "deb", "rpm", "mp4", "mp3"})
        EXPECT_NE(std::find(defaults.begin(), defaults.end(), kind), defaults.end()) << kind;

    const Words mine = ParseExtensionList("pdf tar.gz");
    EXPECT_TRUE(IsCopiedDownloadLink("https://example.org/manual.PDF", mine));
    EXPECT_TRUE(IsCopiedDownloadLink("https://example.org/src.tar.gz", mine));
    EXPECT_FALSE(IsCopiedDownloadLink("https://example.org/src.tar.xz", mine));
    EXPECT_FALSE(IsCopiedDownloadLink("https://example.org/setup.zip", mine));
}

namespace {

std::vector<std::string> StoredNew(const SettingsStore &store)
{
    std::vector<std::string> list;
    for (int index = 0; index < kMaxSavedURLs; ++index)
        list.push_back(store.ReadString("SavedURLs", "BinURL" + std::to_string(index)));
    return list;
}

Words Numbered(const std::string &stem, int count)
{
    Words addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(stem + std::to_string(i) + ".zip");
    return addresses;
}

void StoreNew(SettingsStore &store, const Words &addresses)
{
    for (std::size_t index = 0; index < addresses.size(); ++index)
        store.WriteString("SavedURLs", "BinURL" + std::to_string(index), addresses[index]);
}

} // namespace

TEST(AddURLsWithRoom, TheAddressesGoAtTheEndInOrder)
{
    MemorySettingsStore store;
    StoreNew(store, {"http://old/1.zip"});
    const AddedURLs added = AddURLsWithRoom(store, kListNew, {"http://a/1.zip", "http://a/2.zip"});
    EXPECT_EQ(added.added, 2u);
    EXPECT_FALSE(added.full);
    EXPECT_TRUE(added.stored);
    Words expected {"http://old/1.zip", "http://a/1.zip", "http://a/2.zip"};
    expected.resize(kMaxSavedURLs);
    EXPECT_EQ(StoredNew(store), expected);
}

TEST(AddURLsWithRoom, OfMoreThanFitThoseThatFitGoInAndNothingIsDropped)
{
    MemorySettingsStore store;
    const Words eight = Numbered("http://old/", 8);
    StoreNew(store, eight);
    const AddedURLs added = AddURLsWithRoom(store, kListNew, Numbered("http://new/", 3));
    EXPECT_EQ(added.added, 2u);
    EXPECT_TRUE(added.full);
    Words expected = eight;
    expected.push_back("http://new/0.zip");
    expected.push_back("http://new/1.zip");
    EXPECT_EQ(StoredNew(store), expected);

    // Full: nothing goes in, nothing goes out.
    const AddedURLs none = AddURLsWithRoom(store, kListNew, {"http://late/x.zip"});
    EXPECT_EQ(none.added, 0u);
    EXPECT_TRUE(none.full);
    EXPECT_EQ(StoredNew(store), expected);
}

TEST(AddURLsWithRoom, AGapLeftByAHandEditIsClosedUpFirst)
{
    MemorySettingsStore store;
    StoreNew(store, {"http://a/1.zip", "", "http://a/2.zip"});
    EXPECT_EQ(AddURLsWithRoom(store, kListNew, {"http://a/3.zip"}).added, 1u);
    Words expected {"http://a/1.zip", "http://a/2.zip", "http://a/3.zip"};
    expected.resize(kMaxSavedURLs);
    EXPECT_EQ(StoredNew(store), expected);
}

TEST(AddURLsWithRoom, AStoreThatRefusesTheWritesSaysSoAndCountsNothing)
{
    MemorySettingsStore store;
    store.RefuseWritesAfter(0);
    const AddedURLs added = AddURLsWithRoom(store, kListNew, {"http://a/1.zip"});
    EXPECT_FALSE(added.stored);
    EXPECT_EQ(added.added, 0u);
}
