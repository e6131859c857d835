/*
 * Checks the desktop entry that starts the program minimized at login. Update writes or removes
 * the entry at a path, and its result tells whether the wanted state was reached. What it did not
 * write itself it leaves in place: asking for an entry there fails, while asking for none
 * succeeds. IsAllowed reads the setting that can turn the entry off.
 */
#include "desktop/AutostartEntry.h"
#include "tests/support/Files.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace { } // namespace

TEST(AutostartEntry, IsWrittenWhenWantedAndRemovedWhenNot)
{
    TempDir config;
    // The autostart directory does not exist yet; Update has to make it.
    const std::string path = config.File("autostart/com.orrinsoftware.dawnfetch.desktop");
    EXPECT_TRUE(AutostartEntry::Update(path, true));
    const std::string text = ReadFileText(path);
    // The line breaks on both sides make this match a whole line, not the tail of another key such
    // as TryExec.
    EXPECT_NE(text.find("\nExec=dawnfetch --minimized\n"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));
    // Writing over its own entry and, below, removing one already gone both count as success, so
    // Update can be repeated.
    EXPECT_TRUE(AutostartEntry::Update(path, true));
    EXPECT_TRUE(AutostartEntry::Update(path, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(AutostartEntry::Update(path, false));
}

TEST(AutostartEntry, AnEntryOfTheUsersOwnIsLeftAlone)
{
    TempDir config;
    std::filesystem::create_directories(config.Path() / "autostart");
    const std::string path = config.File("autostart/com.orrinsoftware.dawnfetch.desktop");
    const std::string own = "[Desktop Entry]\nType=Application\nExec=dawnfetch\n";
    std::ofstream(path) << own;
    EXPECT_FALSE(AutostartEntry::Update(path, true));
    EXPECT_TRUE(AutostartEntry::Update(path, false));
    EXPECT_EQ(ReadFileText(path), own);
}

TEST(AutostartEntry, TheSettingTurnsItOffOnlyWithNo)
{
    MemorySettingsStore settings;
    EXPECT_TRUE(AutostartEntry::IsAllowed(settings));
    // The comparison is exact: "no" in small letters still allows the entry, as does a setting
    // that was never written.
    for (const auto &[value, allowed] :
        {std::pair {"YES", true}, std::pair {"no", true}, std::pair {"NO", false}}) {
        settings.WriteString("Settings", "StartWithList", value);
        EXPECT_EQ(AutostartEntry::IsAllowed(settings), allowed) << value;
    }
}

TEST(AutostartEntry, WhatIsNotARegularFileOfAtMost64KiBIsSomebodyElsesAndIsNotWaitedOn)
{
    TempDir config;
    std::filesystem::create_directories(config.Path() / "autostart");
    const std::string path = config.File("autostart/com.orrinsoftware.dawnfetch.desktop");
    std::string large = AutostartEntry::Text();
    // This begins as an entry of ours and is padded to 65537 bytes, one over the limit, so its
    // size alone makes it foreign.
    large.resize(64 * 1024 + 1, '#');
    const struct
    {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"a symbolic link to /dev/zero",
            [&] { std::filesystem::create_symlink("/dev/zero", path); }},
        {"a symbolic link to an entry of ours",
            [&] {
                std::ofstream(config.File("ours.desktop")) << AutostartEntry::Text();
                // What the link leads to is an entry of ours, yet the link itself is not a regular
                // file and so is left alone.
                std::filesystem::create_symlink(config.File("ours.desktop"), path);
            }},
        {"a FIFO nobody writes to", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"an entry of ours larger than 64 KiB", [&] { std::ofstream(path) << large; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This removes the link and not its target, and does nothing on the first row, where the
        // path is still free.
        std::filesystem::remove(path);
        c.make();
        // An entry that is waited on or read without end fails here rather than hang the suite.
        alarm(30);
        EXPECT_FALSE(AutostartEntry::Update(path, true));
        EXPECT_TRUE(AutostartEntry::Update(path, false));
        // Cancels the pending alarm, which would otherwise end a later test.
        alarm(0);
        // symlink_status looks at the link itself, so this shows that the link was kept, not
        // merely that its target exists.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
}
