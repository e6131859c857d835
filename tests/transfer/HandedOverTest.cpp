// What a handed-over link and an address's user part leave with a download: its secrets sealed
// and opened again, and the User-Agent, Cookie and Referer lines of each request of the
// download, redirects included.

#include "settings/DataProtector.h"
#include "tests/support/TempDir.h"
#include "transfer/auth/EntrySecrets.h"
#include "transfer/http/HandedOverLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// The tests below share this one set, and LinesCase rows spell out the Cookie lines it yields, so
// a cookie added, renamed or reordered here changes those expected texts too.
EntrySecrets BrowserSecrets()
{
    EntrySecrets secrets;
    secrets.userAgent = "Mozilla/5.0 (X11; Linux x86_64)";
    // The fragment is there to be cut: the requests below expect this page as referrer without its
    // "#list".
    secrets.referrer = "https://files.example.org/page.html#list";
    // The order in this list shows in the Cookie line. The fifth value marks a Secure cookie, left
    // out over http. "wide" belongs to the whole domain, "private" only to targets under /private.
    secrets.cookies = {
        {"session", "s3cr3t", "files.example.org", "/", false, true},
        {"wide", "w1", ".example.org", "/", false, false},
        {"private", "p1", "files.example.org", "/private", false, true},
        {"secure", "x1", "files.example.org", "/", true, true},
    };
    // The colon in the password is also the mark that ends a length in the secrets' text, so
    // reading has to go by lengths and not by searching for colons.
    secrets.login.emplace("anne", "pass:word");
    secrets.loginFor = SiteOrigin::Of("https", "files.example.org", 443);
    return secrets;
}

TEST(EntrySecretsTest, TheirTextGivesThemBackWhole)
{
    const EntrySecrets secrets = BrowserSecrets();
    // The parsed result is an optional, and an empty one never equals a value, so a failed parse
    // fails this check as well.
    EXPECT_EQ(ParseEntrySecrets(FormatEntrySecrets(secrets)), secrets);
    EXPECT_EQ(ParseEntrySecrets(FormatEntrySecrets({})), EntrySecrets());
    // Fields holding the text's own marks and bytes of every kind.
    EntrySecrets odd;
    // The explicit length 8 is needed: built from the literal alone, the string would stop at the
    // NUL and hold only its first 6 characters.
    odd.userAgent = std::string("8:a:b\n\0z", 8);
    odd.cookies = {{"", "", "", "", true, false}};
    EXPECT_EQ(ParseEntrySecrets(FormatEntrySecrets(odd)), odd);
}

TEST(EntrySecretsTest, ABrokenTextGivesNone)
{
    const std::string good = FormatEntrySecrets(BrowserSecrets());
    // Each field is written as its length, a colon and its bytes, "8:secrets1" coming first. In
    // turn: no text, a last byte missing, a field too many, another tag in the first 10
    // characters, a text ending early after two empty fields, and a length of twenty nines, which
    // is more than 64 bits hold.
    const std::string broken[] = {
        "",
        good.substr(0, good.size() - 1),
        good + "1:x",
        "8:secrets2" + good.substr(10),
        "8:secrets10:0:1:x",
        "8:secrets10:0:0:99999999999999999999:",
    };
    for (const std::string &text : broken)
        EXPECT_EQ(ParseEntrySecrets(text), std::nullopt) << text;
}

TEST(EntrySecretsTest, SealedTheyHoldNothingInTheClear)
{
    const TempDir dir;
    const DataProtector protector(dir.File("settings.key"), Keyring());
    const EntrySecrets secrets = BrowserSecrets();
    const std::optional<std::string> sealed = SealEntrySecrets(protector, secrets);
    // This has to stop the test on failure, as the lines below dereference the optional.
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(DataProtector::IsProtected(*sealed));
    for (const char *clear : {"s3cr3t", "pass:word", "anne", "Mozilla", "page.html"})
        EXPECT_EQ(sealed->find(clear), std::string::npos) << clear;
    EXPECT_EQ(OpenEntrySecrets(protector, *sealed), secrets);
    // Empty secrets seal to an empty text, which is a success and differs from the nullopt of a
    // failed sealing. Opening an empty text gives empty secrets back in the same way.
    EXPECT_EQ(SealEntrySecrets(protector, {}), std::string());
    EXPECT_EQ(OpenEntrySecrets(protector, ""), EntrySecrets());

    // Another user's key, an altered text, secrets in the clear: none.
    const DataProtector other(dir.File("other.key"), Keyring());
    EXPECT_EQ(OpenEntrySecrets(other, *sealed), std::nullopt);
    std::string altered = *sealed;
    // The choice between two letters makes sure the character really changes: an 'A' becomes 'B',
    // anything else becomes 'A'.
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(OpenEntrySecrets(protector, altered), std::nullopt);
    // ParseEntrySecrets would take this same text, so the refusal comes from OpenEntrySecrets,
    // which wants a sealed one.
    EXPECT_EQ(OpenEntrySecrets(protector, FormatEntrySecrets(secrets)), std::nullopt);

    // Without a key to be had, nothing is sealed.
    std::ofstream(dir.File("plain")) << "a file where the key's folder would be";
    // "plain" is a regular file, so no folder of that name can be made and no key file can be
    // written below it. The temporary stream above is closed at the end of its statement, so the
    // file is there by now.
    const DataProtector blocked(dir.File("plain/settings.key"), Keyring());
    EXPECT_EQ(SealEntrySecrets(blocked, secrets), std::nullopt);
}

TEST(EntrySecretsTest, AnAddressNamesTheSiteOfItsOwnAuthority)
{
    const struct
    {
        const char *address;
        // The host is compared in lower case and without the brackets of an IPv6 address, and a
        // missing port becomes the scheme's own: 443, 80 or 21. No value means the address names
        // no site: an empty host, no scheme, a port that is 0 or no number, or an unclosed
        // bracket.
        std::optional<SiteOrigin> site;
    } cases[] = {
        {"https://Files.Example.org/f.zip", SiteOrigin::Of("https", "files.example.org", 443)},
        {"HTTP://example.org:8080/f", SiteOrigin::Of("http", "example.org", 8080)},
        {"ftp://example.org/pub/f", SiteOrigin::Of("ftp", "example.org", 21)},
        {"http://[::1]:81/f", SiteOrigin::Of("http", "::1", 81)},
        {"https://[::1]/f", SiteOrigin::Of("https", "::1", 443)},
        // The site of the address itself, not of one embedded in it.
        {"http://alpha/dl?http://beta:81/x.zip", SiteOrigin::Of("http", "alpha", 80)},
        {"http://alpha?x", SiteOrigin::Of("http", "alpha", 80)},
        {"http:///f", std::nullopt},
        {"example.org/f", std::nullopt},
        {"http://alpha:x/f", std::nullopt},
        {"http://alpha:0/f", std::nullopt},
        {"http://[::1/f", std::nullopt},
    };
    for (const auto &[address, site] : cases)
        EXPECT_EQ(AddressOrigin(address), site) << address;
}

// The first three fields go into HandedOverLines::Next, the last two are the lines expected back,
// where an empty text means that the line is not sent.
struct Request
{
    const char *protocol;
    const char *host;
    const char *target;
    const char *cookie;
    const char *referer;
};

struct LinesCase
{
    const char *name;
    std::vector<Request> requests; // the download's first, then one for each redirect
};

TEST(HandedOverLinesTest, EachRequestCarriesWhatItsOriginMayHave)
{
    constexpr const char *kPage = "https://files.example.org/page.html";
    // Cookies with the longer path come first, the others in list order: for /private/f.zip that
    // is "private", then "session", "wide" and "secure". Leaving the first host drops the cookies
    // for good, even on the way back, though "wide" would match cdn.example.org by its domain.
    // Host names compare without regard to case, so FILES.example.org is still the same host.
    const LinesCase cases[] = {
        {"the link's own host: its cookies by domain, path and Secure",
            {{"https", "files.example.org", "/private/f.zip?x=1",
                "private=p1; session=s3cr3t; wide=w1; secure=x1", kPage}}},
        {"over http, no Secure cookie and no referrer from an https page",
            {{"http", "files.example.org", "/f.zip", "session=s3cr3t; wide=w1", ""}}},
        {"a redirect to another host of the domain carries none",
            {{"https", "files.example.org", "/f.zip", "session=s3cr3t; wide=w1; secure=x1", kPage},
                {"https", "cdn.example.org", "/f.zip", "", kPage},
                {"https", "files.example.org", "/f.zip", "", kPage}}},
        {"a redirect to another port and scheme of the host keeps them",
            {{"https", "files.example.org", "/f.zip", "session=s3cr3t; wide=w1; secure=x1", kPage},
                {"http", "FILES.example.org", "/f.zip", "session=s3cr3t; wide=w1", ""}}},
        {"once https went to http, no referrer even back over https",
            {{"https", "files.example.org", "/a", "session=s3cr3t; wide=w1; secure=x1", kPage},
                {"http", "files.example.org", "/b", "session=s3cr3t; wide=w1", ""},
                {"https", "files.example.org", "/c", "session=s3cr3t; wide=w1; secure=x1", ""}}},
        {"no cookie through the FTP proxy", {{"ftp", "files.example.org", "/pub/f.zip", "", ""}}},
    };
    const EntrySecrets secrets = BrowserSecrets();
    for (const LinesCase &row : cases) {
        // One object serves a whole row, because what an earlier redirect took away must stay away
        // in later calls. Next is therefore called once per request and in their order, and each
        // row needs a new object.
        HandedOverLines lines(&secrets, row.requests.front().host);
        for (const Request &request : row.requests) {
            const HandedOverLines::Lines sent =
                lines.Next(request.protocol, request.host, request.target);
            EXPECT_EQ(sent.userAgent, secrets.userAgent) << row.name;
            EXPECT_EQ(sent.cookie, request.cookie) << row.name << ", " << request.host;
            EXPECT_EQ(sent.referer, request.referer) << row.name << ", " << request.host;
        }
    }
}

TEST(HandedOverLinesTest, WhatCouldBreakTheRequestIsNeverSent)
{
    EntrySecrets secrets;
    secrets.userAgent = "Mozilla/5.0\r\nX-Injected: 1";
    // An http page for an http request, so the referrer is missing below because of its line break
    // and not because of the step from https to http.
    secrets.referrer = "http://files.example.org/page\r\nX-Injected: 1";
    // One bad cookie does not cost the others: "a" is left out for its line break, "b" because its
    // semicolon would make "c=3" read as a further cookie, and "d" still goes.
    secrets.cookies = {{"a", "1\r\nX-Injected: 1", "files.example.org", "/", false, true},
        {"b", "2; c=3", "files.example.org", "/", false, true},
        {"d", "4", "files.example.org", "/", false, true}};
    HandedOverLines lines(&secrets, "files.example.org");
    const HandedOverLines::Lines sent = lines.Next("http", "files.example.org", "/f");
    EXPECT_EQ(sent.userAgent, HandedOverLines::kOwnUserAgent);
    EXPECT_EQ(sent.referer, "");
    EXPECT_EQ(sent.cookie, "d=4");

    // A referrer that is no web page's, or has a user part, is sent without what it must not.
    secrets = {};
    secrets.referrer = "file:///home/anne/page.html";
    EXPECT_EQ(HandedOverLines(&secrets, "h").Next("http", "h", "/").referer, "");
    // Both the user part and the fragment are cut, and the rest is still sent.
    secrets.referrer = "http://anne:pw@h/page.html#top";
    EXPECT_EQ(HandedOverLines(&secrets, "h").Next("http", "h", "/").referer, "http://h/page.html");
}

TEST(HandedOverLinesTest, ADownloadWithoutSecretsSendsTheProgramsOwn)
{
    // A null pointer is allowed and stands for a download that had nothing handed over.
    HandedOverLines lines(nullptr, "files.example.org");
    const HandedOverLines::Lines sent = lines.Next("https", "files.example.org", "/f");
    // Written out instead of taken from kOwnUserAgent, so that a change to the text sent is
    // noticed here.
    EXPECT_EQ(sent.userAgent, "Dawnfetch/2.5");
    EXPECT_EQ(sent.cookie, "");
    EXPECT_EQ(sent.referer, "");
}

} // namespace
