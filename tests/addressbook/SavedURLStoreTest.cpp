#include "addressbook/CSavedURLStore.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsStore.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> StoredList(const SettingsStore &store, const std::string &family)
{
    std::vector<std::string> list;
    for (int index = 0; index < kMaxSavedURLs; ++index)
        list.push_back(store.ReadString("SavedURLs", family + std::to_string(index)));
    return list;
}

void StoreList(
    SettingsStore &store, const std::string &family, const std::vector<std::string> &addresses)
{
    for (std::size_t index = 0; index < addresses.size(); ++index)
        store.WriteString("SavedURLs", family + std::to_string(index), addresses[index]);
}

std::vector<std::string> Numbered(const std::string &stem, int count)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(stem + std::to_string(i));
    return addresses;
}

std::vector<std::string> PaddedToTen(std::vector<std::string> addresses)
{
    addresses.resize(kMaxSavedURLs);
    return addresses;
}

// The real file store, in a folder of the test's own.
class AppendURLTest : public testing::Test
{
protected:
    TempDir m_dir;
    FileSettingsStore m_store {m_dir.File("Dawnfetch.conf"),
        std::make_shared<DataProtector>(m_dir.File("key"), Keyring())};
};

TEST_F(AppendURLTest, FirstRunStoresUnderKeyZeroAndWritesTheOtherNineEmpty)
{
    AppendURL(m_store, kListFailed, "http://alpha/a.zip");
    EXPECT_EQ(StoredList(m_store, "FailedURL"), PaddedToTen({"http://alpha/a.zip"}));
}

TEST_F(AppendURLTest, NineAddressesGetATenthAndNothingIsDropped)
{
    const auto nine = Numbered("http://alpha/", 9);
    StoreList(m_store, "CancelURL", nine);
    AppendURL(m_store, kListCancelled, "http://beta/new");
    auto expected = nine;
    expected.push_back("http://beta/new");
    EXPECT_EQ(StoredList(m_store, "CancelURL"), expected);
}

TEST_F(AppendURLTest, TenAddressesLoseTheOldestAndTheRestMoveDown)
{
    const auto ten = Numbered("http://alpha/", 10);
    StoreList(m_store, "FailedURL", ten);
    AppendURL(m_store, kListFailed, "http://beta/new");
    std::vector<std::string> expected(ten.begin() + 1, ten.end());
    expected.push_back("http://beta/new");
    EXPECT_EQ(StoredList(m_store, "FailedURL"), expected);
}

TEST_F(AppendURLTest, DuplicateAndBlanksOnlyAddressesAreKept)
{
    StoreList(m_store, "BinURL", {"http://alpha/a", "   "});
    AppendURL(m_store, kListNew, "http://alpha/a");
    EXPECT_EQ(
        StoredList(m_store, "BinURL"), PaddedToTen({"http://alpha/a", "   ", "http://alpha/a"}));
}

TEST_F(AppendURLTest, ListsAreIndependent)
{
    StoreList(m_store, "BinURL", {"new0"});
    StoreList(m_store, "CancelURL", {"cancel0"});
    AppendURL(m_store, kListFailed, "failed0");
    EXPECT_EQ(StoredList(m_store, "BinURL"), PaddedToTen({"new0"}));
    EXPECT_EQ(StoredList(m_store, "CancelURL"), PaddedToTen({"cancel0"}));
    EXPECT_EQ(StoredList(m_store, "FailedURL"), PaddedToTen({"failed0"}));
}

TEST_F(AppendURLTest, GapLeftByAHandEditIsClosedAndNoAddressIsOverwritten)
{
    StoreList(m_store, "FailedURL", {"a", "", "c"});
    AppendURL(m_store, kListFailed, "d");
    EXPECT_EQ(StoredList(m_store, "FailedURL"), PaddedToTen({"a", "c", "d"}));
}

TEST_F(AppendURLTest, UnknownListKindStoresNothing)
{
    AppendURL(m_store, 3, "http://alpha/a");
    AppendURL(m_store, -1, "http://alpha/a");
    for (const char *family : {"BinURL", "FailedURL", "CancelURL"})
        EXPECT_EQ(StoredList(m_store, family), PaddedToTen({})) << family;
}

TEST_F(AppendURLTest, AppendsAtOnceFromSeveralStoresOfOneFileKeepEveryAddress)
{
    // Each thread has a store of its own, as each program that appends has.
    constexpr int kAppenders = 8;
    std::vector<std::thread> appenders;
    std::vector<int> stored(kAppenders, 0);
    for (int i = 0; i < kAppenders; ++i) {
        appenders.emplace_back([this, i, &stored] {
            FileSettingsStore store(m_dir.File("Dawnfetch.conf"),
                std::make_shared<DataProtector>(m_dir.File("key"), Keyring()));
            stored[static_cast<std::size_t>(i)] =
                AppendURL(store, kListFailed, "http://alpha/" + std::to_string(i)) ? 1 : 0;
        });
    }
    for (std::thread &appender : appenders)
        appender.join();
    EXPECT_EQ(stored, std::vector<int>(kAppenders, 1));
    std::vector<std::string> list = StoredList(m_store, "FailedURL");
    std::sort(list.begin(), list.begin() + kAppenders);
    EXPECT_EQ(list, PaddedToTen(Numbered("http://alpha/", kAppenders)));
}

TEST(AppendURL, ASettingsFolderThatCanNotBeWrittenStoresNothingAndSaysSo)
{
    // A file where the settings folder should be: neither the lock nor the settings can be made.
    TempDir dir;
    std::ofstream(dir.File("config")) << "not a folder\n";
    FileSettingsStore store(dir.File("config/Dawnfetch.conf"),
        std::make_shared<DataProtector>(dir.File("key"), Keyring()));
    EXPECT_EQ(store.LockSection("SavedURLs"), nullptr);
    EXPECT_FALSE(AppendURL(store, kListFailed, "http://alpha/a.zip"));
    EXPECT_EQ(StoredList(store, "FailedURL"), PaddedToTen({}));
}

TEST(AppendURL, AStoreThatRefusesTheWritesSaysSo)
{
    for (const int writesTaken : {0, 3, 10, 15}) {
        SCOPED_TRACE(writesTaken);
        MemorySettingsStore store;
        store.RefuseWritesAfter(writesTaken);
        EXPECT_FALSE(AppendURL(store, kListFailed, "http://alpha/a.zip"));
    }
    MemorySettingsStore store;
    EXPECT_TRUE(AppendURL(store, kListFailed, "http://alpha/a.zip"));
    EXPECT_FALSE(AppendURL(store, 3, "http://alpha/a.zip"));
}

TEST(FileSettingsStore, TheLockOfASectionIsHeldAgainstAnotherStoreOfTheFileUntilItGoes)
{
    TempDir dir;
    const auto open = [&dir] {
        return std::make_unique<FileSettingsStore>(dir.File("settings/Dawnfetch.conf"),
            std::make_shared<DataProtector>(dir.File("key"), Keyring()));
    };
    const auto first = open();
    const auto second = open();
    std::unique_ptr<SettingsStoreLock> held = first->LockSection("SavedURLs");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("settings/Dawnfetch.conf.SavedURLs.lock")));
    // Another section is another lock.
    EXPECT_NE(second->LockSection("Other"), nullptr);
    std::atomic<bool> taken {false};
    std::thread waiter([&] { taken = second->LockSection("SavedURLs") != nullptr; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken);
    held.reset();
    waiter.join();
    EXPECT_TRUE(taken);
}

TEST(CSavedURLStore, SaveListWritesKeysInOrderAndStopsAtTheFirstRefusal)
{
    MemorySettingsStore settings;
    StoreList(settings, "BinURL", Numbered("old", 10));
    settings.ForgetKeys();

    CSavedURLStore store(settings);
    for (int index = 0; index < kMaxSavedURLs; ++index)
        ASSERT_TRUE(store.SetURL("new" + std::to_string(index), index, kListNew));
    settings.RefuseWritesAfter(4);
    EXPECT_FALSE(store.SaveList(kListNew));

    EXPECT_EQ(settings.WrittenKeys(),
        (std::vector<std::string> {"BinURL0", "BinURL1", "BinURL2", "BinURL3"}));
    EXPECT_EQ(StoredList(settings, "BinURL"),
        (std::vector<std::string> {
            "new0", "new1", "new2", "new3", "old4", "old5", "old6", "old7", "old8", "old9"}));
}

TEST(CSavedURLStore, RefusesIndexesAndKindsOutsideTheLists)
{
    MemorySettingsStore settings;
    CSavedURLStore store(settings);
    EXPECT_FALSE(store.SetURL("x", 10, kListNew));
    EXPECT_FALSE(store.SetURL("x", -1, kListNew));
    EXPECT_FALSE(store.SetURL("x", 0, 3));
    EXPECT_EQ(store.GetURL(10, kListNew), "");
    EXPECT_EQ(store.GetURL(0, 3), "");
    EXPECT_FALSE(store.LoadList(3));
    EXPECT_FALSE(store.SaveList(3));
    EXPECT_FALSE(store.DropOldest(3));
    EXPECT_EQ(store.CountStored(3), 0);
    EXPECT_TRUE(settings.WrittenKeys().empty());
}

TEST(CSavedURLStore, CountStoredReadsTheStoreNotTheSlots)
{
    MemorySettingsStore settings;
    StoreList(settings, "FailedURL", {"a", "b"});
    CSavedURLStore store(settings);
    store.SetURL("slot only", 5, kListFailed);
    EXPECT_EQ(store.CountStored(kListFailed), 2);
}

} // namespace
