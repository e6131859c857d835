// The Logins kept per site: sealed in the settings file, never in the clear; read back through
// the same key by another store on the file; found for the exact site alone; a removed login
// leaves nothing behind; nothing is written in the clear when no key can be had. And the site
// as the user types it.

#include "settings/LoginStore.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both permissions default to off, so a test that leaves them out gets a login without either
// tick.
StoredLogin Login(const char *scheme, const char *host, std::int32_t port, const char *user,
    const char *password, bool overHttp = false, bool unencrypted = false)
{
    StoredLogin login;
    login.scheme = scheme;
    login.host = host;
    login.port = port;
    login.user = user;
    login.password = password;
    login.allowOverHttp = overHttp;
    login.allowUnencrypted = unencrypted;
    return login;
}

class LoginStoreTest : public testing::Test
{
protected:
    // Each call makes a separate protector on the same key path. Two stores can therefore open
    // each other's passwords only through a key kept outside the objects, never through shared
    // memory.
    std::shared_ptr<DataProtector> Protector() const
    {
        return std::make_shared<DataProtector>(m_dir.File("key"), Keyring());
    }
    // Raw bytes of the file, read past the store, so that a test sees what lies on disk rather
    // than what the store makes of it.
    std::string FileText() const { return ReadFileText(m_dir.File("Dawnfetch.conf")); }

    // Must stay above m_settings: members are initialised in the order they are declared, and both
    // arguments of m_settings take their paths from m_dir.
    TempDir m_dir;
    FileSettingsStore m_settings {m_dir.File("Dawnfetch.conf"), Protector()};
};

TEST_F(LoginStoreTest, LoginsAreKeptSealedAndReadBackWhole)
{
    // The two logins differ in each field, and their ticks are set the opposite way round, so
    // values swapped between fields or between logins show up. The second brings a host with
    // colons and a password with a blank, an equals sign and a two-byte UTF-8 letter.
    const std::vector<StoredLogin> logins {
        Login("https", "files.example.org", 443, "anne", "s3cr3t-one", true, false),
        Login("ftp", "::1", 2121, "bob", "pa ss=w\xc3\xb6rd", false, true),
    };
    ASSERT_TRUE(LoginStore(m_settings).Save(logins));
    const std::string text = FileText();
    EXPECT_EQ(text.find("s3cr3t-one"), std::string::npos) << text;
    EXPECT_EQ(text.find("w\xc3\xb6rd"), std::string::npos) << text;
    // The marker shows that passwords did reach the file. Without it, the two searches above would
    // also pass on a file that holds no password at all. The host is expected in plain text, as it
    // is not sealed.
    EXPECT_NE(text.find("protected1:"), std::string::npos) << text;
    EXPECT_NE(text.find("files.example.org"), std::string::npos) << text;

    // Another program's store on the same file and key.
    FileSettingsStore later(m_dir.File("Dawnfetch.conf"), Protector());
    // The comparison is of whole vectors, so a missing login or a changed order fails as well.
    EXPECT_EQ(LoginStore(later).Load(), logins);
}

TEST_F(LoginStoreTest, OnlyTheExactSiteFindsItsLogin)
{
    ASSERT_TRUE(
        LoginStore(m_settings).Save({Login("https", "files.example.org", 443, "anne", "x")}));
    const LoginStore store(m_settings);
    EXPECT_TRUE(store.Find("https", "files.example.org", 443));
    // Scheme and host match whatever their case; the lookups below each differ from the saved site
    // in one part and must miss. Neither a parent domain nor a subdomain counts as the same host.
    EXPECT_TRUE(store.Find("HTTPS", "Files.Example.ORG", 443));
    EXPECT_FALSE(store.Find("http", "files.example.org", 443));
    EXPECT_FALSE(store.Find("https", "files.example.org", 8443));
    EXPECT_FALSE(store.Find("https", "example.org", 443));
    EXPECT_FALSE(store.Find("https", "www.files.example.org", 443));
}

TEST_F(LoginStoreTest, ARemovedLoginLeavesNothingBehind)
{
    ASSERT_TRUE(LoginStore(m_settings)
                    .Save({Login("https", "a.example", 443, "anne", "first"),
                        Login("https", "b.example", 443, "bertrand", "second")}));
    // Save takes the whole list, so a login is removed by saving the list without it. The keys
    // numbered 2 from the first save must go then, though the new list has nothing to write over
    // them.
    ASSERT_TRUE(LoginStore(m_settings).Save({Login("https", "a.example", 443, "anne", "first")}));
    EXPECT_EQ(LoginStore(m_settings).Load().size(), 1U);
    const std::string text = FileText();
    EXPECT_EQ(text.find("bertrand"), std::string::npos) << text;
    EXPECT_EQ(text.find("b.example"), std::string::npos) << text;
    // An absent key and an empty value both read as "", which is why the searches of the file text
    // above are needed too.
    EXPECT_EQ(m_settings.ReadString("Logins", "Password2"), "");
}

TEST_F(LoginStoreTest, WithoutAKeyNoPasswordIsWrittenInTheClear)
{
    // A plain file stands where the key's folder would be, so no key file can be made below it.
    std::ofstream(m_dir.File("plain")) << "x";
    FileSettingsStore blocked(m_dir.File("Blocked.conf"),
        std::make_shared<DataProtector>(m_dir.File("plain/settings.key"), Keyring()));
    EXPECT_FALSE(LoginStore(blocked).Save({Login("https", "a.example", 443, "anne", "hunter2")}));
    EXPECT_EQ(ReadFileText(m_dir.File("Blocked.conf")).find("hunter2"), std::string::npos);
}

TEST(SiteTextTest, ASiteIsASchemeAHostAndAPort)
{
    // Without a port the scheme decides: 443 for https, 80 for http, 21 for ftp. Path, query and
    // fragment are dropped, and an IPv6 host loses its brackets but can't be given without them.
    // Ports 0 and 65536 lie just outside the range 1 to 65535, and "8o" ends in a letter.
    const struct
    {
        const char *typed;
        std::optional<SiteText> site;
    } cases[] = {
        {"https://Files.Example.org", SiteText {"https", "files.example.org", 443}},
        {"http://example.org", SiteText {"http", "example.org", 80}},
        {"ftp://example.org", SiteText {"ftp", "example.org", 21}},
        {"HTTP://example.org:8080/dir/f.iso?x#y", SiteText {"http", "example.org", 8080}},
        {"https://[::1]:8443", SiteText {"https", "::1", 8443}},
        {"https://[::1]", SiteText {"https", "::1", 443}},
        {"example.org", std::nullopt},
        {"gopher://example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https://example.org:", std::nullopt},
        {"https://example.org:0", std::nullopt},
        {"https://example.org:65536", std::nullopt},
        {"https://example.org:8o", std::nullopt},
        {"https://anne@example.org", std::nullopt},
        {"https://exa mple.org", std::nullopt},
        {"https://example.org\r\n", std::nullopt},
        {"https://[::1", std::nullopt},
        {"https://::1", std::nullopt},
    };
    for (const auto &[typed, site] : cases) {
        SCOPED_TRACE(typed);
        const std::optional<SiteText> parsed = ParseSiteText(typed);
        // ASSERT rather than EXPECT: the test has to stop here on a mismatch, since the lines
        // below dereference parsed.
        ASSERT_EQ(parsed.has_value(), site.has_value());
        if (site) {
            EXPECT_EQ(parsed->scheme, site->scheme);
            EXPECT_EQ(parsed->host, site->host);
            EXPECT_EQ(parsed->port, site->port);
        }
    }
}

} // namespace
