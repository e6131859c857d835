// What an entry keeps secret: a login from its address's user part and what the browser handed
// over with its link. However the address reaches the list, the entry and its file hold it
// without its user part, and the secrets only sealed; the job loaded from the entry holds them
// open; a failed or cancelled entry keeps them for a Retry; they go once it is done or removed.
// Addresses kept in the list may be longer than the form's.

#include "settings/DataProtector.h"
#include "tests/schedule/ListFixture.h"
#include "tests/support/Files.h"
#include "transfer/auth/EntrySecrets.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

constexpr const char *kUserAddress = "https://anne:pa55word@files.example.org:8443/f.zip";
constexpr const char *kWithout = "https://files.example.org:8443/f.zip";

class ListSecretsTest : public ListTest
{
protected:
    ListSecretsTest() { m_runner->KeepSecretsWith(m_protector); }

    void RestartKeeping()
    {
        Restart();
        m_runner->KeepSecretsWith(m_protector);
    }

    std::string FileText() const
    {
        return ReadFileText(m_folder.File(DownloadListFile::kFileName));
    }

    // The file shows nothing of the secrets, whatever its state.
    void ExpectNothingInTheClear() const
    {
        const std::string text = FileText();
        for (const char *clear : {"anne", "pa55word", "s3ss10n", "Mozilla", "page.html"})
            EXPECT_EQ(text.find(clear), std::string::npos) << clear << " in\n" << text;
    }

    static EntrySecrets Handed()
    {
        EntrySecrets secrets;
        secrets.userAgent = "Mozilla/5.0 (X11)";
        secrets.referrer = "https://files.example.org/page.html";
        secrets.cookies = {{"id", "s3ss10n", "files.example.org", "/", true, true}};
        return secrets;
    }

    DataProtector m_protector {m_folder.File("settings.key"), Keyring()};
};

struct WayIn
{
    const char *name;
    std::function<void(DownloadListRunner &)> add;
};

TEST_F(ListSecretsTest, AnAddressUserPartIsKeptSealedHoweverItReachesTheList)
{
    const WayIn ways[] = {
        {"the Clipboard", [](DownloadListRunner &list) { list.AddAfterPrevious({kUserAddress}); }},
        {"the list's own entry",
            [](DownloadListRunner &list) { list.AddEntry(Now(kUserAddress)); }},
        {"the form", [](DownloadListRunner &list) { list.OnAcceptFromForm(Now(kUserAddress)); }},
        {"the browser", [](DownloadListRunner &list) { list.AddHandedOver(kUserAddress, {}); }},
    };
    for (const WayIn &way : ways) {
        SCOPED_TRACE(way.name);
        std::filesystem::remove(m_folder.File(DownloadListFile::kFileName));
        m_job.m_secrets.reset();
        RestartKeeping();
        way.add(*m_runner);
        EXPECT_EQ(EntryAddresses(), (std::vector<std::string> {kWithout}));
        EXPECT_EQ(m_job.m_strAddress, kWithout);
        ASSERT_TRUE(m_job.m_secrets);
        ASSERT_TRUE(m_job.m_secrets->login);
        EXPECT_EQ(*m_job.m_secrets->login, Credentials("anne", "pa55word"));
        EXPECT_EQ(m_job.m_secrets->loginFor, SiteOrigin::Of("https", "files.example.org", 8443));
        EXPECT_NE(FileText().find("\nsecrets protected1:"), std::string::npos) << FileText();
        ExpectNothingInTheClear();
        EXPECT_TRUE(EventsOf("message:").empty());
        m_runner->OnCancelFromForm();
        m_runner->OnTick();
    }
}

TEST_F(ListSecretsTest, WhatTheBrowserHandedOverComesBackAfterARestart)
{
    m_runner->StopList();
    EXPECT_TRUE(m_runner->AddHandedOver("https://files.example.org/f.zip", Handed()));
    ExpectNothingInTheClear();
    RestartKeeping();
    m_runner->Restore();
    m_runner->StartList();
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Loaded}));
    ASSERT_TRUE(m_job.m_secrets);
    EXPECT_EQ(*m_job.m_secrets, Handed());
}

TEST_F(ListSecretsTest, TheSecretsGoOnceTheEntryIsDoneOrRemoved)
{
    EXPECT_TRUE(m_runner->AddHandedOver("https://files.example.org/f.zip", Handed()));
    EXPECT_TRUE(m_runner->AddHandedOver("https://files.example.org/g.zip", Handed()));
    EXPECT_EQ(FileList().entries[1].sealedSecrets.empty(), false);
    EXPECT_TRUE(m_runner->Remove(1));
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Done}));
    EXPECT_EQ(FileText().find("secrets"), std::string::npos) << FileText();
    EXPECT_TRUE(m_runner->List().entries[0].sealedSecrets.empty());
}

TEST_F(ListSecretsTest, AFailedEntryKeepsThemForARetryUntilItIsCleared)
{
    EXPECT_TRUE(m_runner->AddHandedOver("https://files.example.org/h.zip", Handed()));
    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Failed}));
    EXPECT_NE(FileText().find("\nsecrets protected1:"), std::string::npos) << FileText();
    ExpectNothingInTheClear();

    // Retried, the job has them again.
    EXPECT_TRUE(m_runner->Retry(0));
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Loaded}));
    ASSERT_TRUE(m_job.m_secrets);
    EXPECT_EQ(*m_job.m_secrets, Handed());
    m_runner->OnCancelFromForm();
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Cancelled}));
    EXPECT_NE(FileText().find("\nsecrets protected1:"), std::string::npos) << FileText();

    m_runner->ClearFinished();
    EXPECT_EQ(FileText().find("secrets"), std::string::npos) << FileText();
}

TEST_F(ListSecretsTest, AJobOfTheFormThatWasNotHandedAnythingHasNoSecrets)
{
    EXPECT_TRUE(m_runner->AddHandedOver("https://files.example.org/f.zip", Handed()));
    ASSERT_TRUE(m_job.m_secrets);
    m_runner->OnCancelFromForm();
    m_runner->OnTick();
    m_runner->OnAcceptFromForm(Now("https://files.example.org/f.zip"));
    EXPECT_EQ(EventsOf("worker").size(), 1u);
    EXPECT_FALSE(m_job.m_secrets);
}

TEST_F(ListSecretsTest, SecretsThatCantBeSealedAreNeverKept)
{
    // Without a key to be had.
    std::ofstream(m_folder.File("plain")) << "a file where the key's folder would be";
    const DataProtector blocked(m_folder.File("plain/settings.key"), Keyring());
    m_runner->KeepSecretsWith(blocked);
    EXPECT_FALSE(m_runner->AddHandedOver("https://files.example.org/f.zip", Handed()));
    EXPECT_EQ(m_runner->AddAfterPrevious({kUserAddress, "https://files.example.org/g.zip"}), 1u);
    EXPECT_EQ(EntryAddresses(), (std::vector<std::string> {"https://files.example.org/g.zip"}));
    EXPECT_EQ(EventsOf("line: The login or the browser's cookies for ").size(), 2u);
    EXPECT_EQ(EventsOf("line: The login or the browser's cookies for ").front(),
        "line: The login or the browser's cookies for https://files.example.org/f.zip could not "
        "be kept sealed; it was not added");
    ExpectNothingInTheClear();

    // The form's job holds its login all the same; its entry keeps none.
    m_runner->OnCancelFromForm();
    m_runner->OnTick();
    m_runner->ClearFinished();
    m_runner->OnAcceptFromForm(Now(kUserAddress));
    ASSERT_TRUE(m_job.m_secrets);
    EXPECT_EQ(m_job.m_secrets->login, Credentials("anne", "pa55word"));
    EXPECT_TRUE(m_runner->List().entries.front().sealedSecrets.empty());
    ExpectNothingInTheClear();
}

TEST_F(ListSecretsTest, AUserPartWithALineBreakIsRefused)
{
    EXPECT_EQ(m_runner->AddAfterPrevious({"ftp://anne:pa%0D%0Ass@files.example.org/f.zip"}), 0u);
    m_runner->OnAcceptFromForm(Now("ftp://anne%00:pw@files.example.org/f.zip"));
    EXPECT_TRUE(m_runner->List().entries.empty());
    EXPECT_EQ(EventsOf("message:"),
        (std::vector<std::string>(2,
            "message: The user name or password in the address holds a line break or a NUL "
            "character.")));
}

TEST_F(ListSecretsTest, AddressesInTheListMayHaveUpTo2048Characters)
{
    const std::string longest =
        "https://files.example.org/" + std::string(2048 - 26 - 4, 'a') + ".zip";
    ASSERT_EQ(longest.size(), 2048u);
    m_runner->StopList();
    EXPECT_EQ(m_runner->AddAfterPrevious({longest, longest + "x"}), 1u);
    EXPECT_EQ(EventsOf("message:"), (std::vector<std::string> {"message: Hostname is too long."}));
    RestartKeeping();
    m_runner->Restore();
    m_runner->StartList();
    EXPECT_EQ(m_job.m_strAddress, longest);
    EXPECT_EQ(m_job.m_bWaiting, 1);
}

} // namespace
