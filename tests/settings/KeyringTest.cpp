#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// Runs inside a private D-Bus session with a real, unlocked gnome-keyring-daemon.

// First, while the keyring holds nothing of ours: a direct connection stores an empty password.
TEST(RealKeyring, AnEmptyPasswordLeavesTheKeyringAlone)
{
    TempDir dir;
    const std::string keyFile = dir.File("settings.key");
    const Keyring keyring;
    ASSERT_TRUE(keyring.LookupSecret().answered);
    ASSERT_FALSE(keyring.LookupSecret().secret);

    FileSettingsStore store(
        dir.File("Dawnfetch.conf"), std::make_shared<DataProtector>(keyFile, keyring));
    ASSERT_TRUE(store.WriteProtectedString("Dawnfetch", "Password", ""));
    EXPECT_EQ(store.ReadProtectedString("Dawnfetch", "Password"), "");
    EXPECT_FALSE(keyring.LookupSecret().secret);
    EXPECT_FALSE(std::filesystem::exists(keyFile));
}

TEST(RealKeyring, KeyLivesInTheKeyringAndNoKeyFileIsMade)
{
    TempDir dir;
    const std::string keyFile = dir.File("settings.key");
    const Keyring keyring;
    EXPECT_TRUE(keyring.LookupSecret().answered);

    auto protector = std::make_shared<DataProtector>(keyFile, keyring);
    FileSettingsStore store(dir.File("Dawnfetch.conf"), protector);
    ASSERT_TRUE(store.WriteProtectedString("Dawnfetch", "Password", "hunter2"));
    EXPECT_EQ(store.ReadProtectedString("Dawnfetch", "Password"), "hunter2");
    EXPECT_EQ(store.ReadString("Dawnfetch", "Password").find("hunter2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(keyFile));

    const Keyring::Lookup lookup = keyring.LookupSecret();
    ASSERT_TRUE(lookup.secret);

    // Another program run of the same user finds the same key.
    FileSettingsStore again(
        dir.File("Dawnfetch.conf"), std::make_shared<DataProtector>(keyFile, Keyring()));
    EXPECT_EQ(again.ReadProtectedString("Dawnfetch", "Password"), "hunter2");
}
