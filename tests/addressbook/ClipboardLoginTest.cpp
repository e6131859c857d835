// The login in an address that comes to the Clipboard goes to the Logins of its own site, sealed,
// in place of one kept there before, whose ticks stay; the line that says so names no password.

#include "addressbook/ClipboardLogin.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/LoginStore.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class ClipboardLoginTest : public testing::Test
{
protected:
    TempDir m_dir;
    FileSettingsStore m_settings {m_dir.File("Dawnfetch.conf"),
        std::make_shared<DataProtector>(m_dir.File("key"), Keyring())};
};

TEST_F(ClipboardLoginTest, TheLoginGoesToTheLoginsOfItsSite)
{
    EXPECT_EQ(KeepClipboardLogin(m_settings, "https://anne:pa55word@Files.Example.org:8443/f.zip"),
        "The login of anne for https://files.example.org:8443 was kept in Logins, and the address "
        "in the Clipboard without it");
    const std::optional<StoredLogin> kept =
        LoginStore(m_settings).Find("https", "files.example.org", 8443);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->user, "anne");
    EXPECT_EQ(kept->password, "pa55word");
    EXPECT_EQ(ReadFileText(m_dir.File("Dawnfetch.conf")).find("pa55word"), std::string::npos);
}

TEST_F(ClipboardLoginTest, ALoginKeptBeforeIsReplacedAndItsTicksStay)
{
    StoredLogin before;
    before.scheme = "ftp";
    before.host = "example.org";
    before.port = 21;
    before.user = "old";
    before.password = "old-password";
    before.allowUnencrypted = true;
    ASSERT_TRUE(LoginStore(m_settings).Save({before}));
    EXPECT_TRUE(KeepClipboardLogin(m_settings, "ftp://bob:new@example.org/pub/f.iso"));
    const std::vector<StoredLogin> logins = LoginStore(m_settings).Load();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].user, "bob");
    EXPECT_EQ(logins[0].password, "new");
    EXPECT_TRUE(logins[0].allowUnencrypted);
}

TEST_F(ClipboardLoginTest, AnAddressWithoutAUsableLoginKeepsNothing)
{
    for (const char *address : {"https://example.org/f.zip", "https://:pw@example.org/f.zip",
             "ftp://bob:pa%0Ass@example.org/f", "http://bob:pw@/f"})
        EXPECT_EQ(KeepClipboardLogin(m_settings, address), std::nullopt) << address;
    EXPECT_TRUE(LoginStore(m_settings).Load().empty());
}

} // namespace
