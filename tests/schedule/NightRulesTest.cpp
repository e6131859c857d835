// What a night's download runs under: the rate limit it takes, whether a metered connection
// holds it, and the texts that say so.

#include "schedule/LocalZone.h"
#include "schedule/MeteredConnection.h"
#include "schedule/MeteredRule.h"
#include "schedule/NightConditions.h"
#include "schedule/NightTexts.h"
#include "schedule/NightWindow.h"
#include "schedule/RateChoice.h"
#include "schedule/SessionIdle.h"
#include "settings/SettingsKeys.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Checks ChosenRate as a table of the night against the session. The idle answer has three values:
// an empty one, when logind is silent, counts as idle inside the night and makes no difference
// outside it.
TEST(RateChoiceTest, TheNightsRateHoldsOnlyInsideTheNightWhileTheSessionIsIdle)
{
    const NightRates rates {std::uint64_t {2} * 1024 * 1024, std::uint64_t {100} * 1024};
    const struct
    {
        const char *name;
        bool insideNight;
        std::optional<bool> idle;
        std::uint64_t expected;
    } cases[] = {
        {"inside the night, idle", true, true, rates.night},
        {"inside the night, the user at the computer", true, false, rates.day},
        {"inside the night, logind does not answer", true, std::nullopt, rates.night},
        {"outside the night, idle", false, true, rates.day},
        {"outside the night, logind does not answer", false, std::nullopt, rates.day},
    };
    for (const auto &[name, insideNight, idle, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ChosenRate(rates, insideNight, idle), expected);
    }
    // 0 means no limit and is a choice like any other. It must come back as 0 and not fall through
    // to the day's 100.
    EXPECT_EQ(ChosenRate({0, 100}, true, true), 0U) << "a night without a limit";
}

TEST(RateChoiceTest, TheSettingsGiveTheRatesInKilobytesASecond)
{
    const struct
    {
        // A stored text counts only if all of it is a whole number that fits 64 bits: "500" gives
        // 512'000 bytes a second. A fraction, a sign, a trailing space or twenty nines give 0,
        // which is no limit.
        const char *stored;
        std::uint64_t expected;
    } cases[] = {
        {"500", std::uint64_t {500} * 1024},
        {"0", 0},
        {"", 0},
        {"12.5", 0},
        {"-3", 0},
        {"2048 ", 0},
        {"99999999999999999999", 0},
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(stored);
        MemorySettingsStore settings;
        settings.WriteString(SettingsKeys::kSectionSettings, SettingsKeys::kNightRate, stored);
        // The day's rate is valid in each case, to show that a bad night's rate leaves it as it
        // is.
        settings.WriteString(SettingsKeys::kSectionSettings, SettingsKeys::kDayRate, "100");
        const NightRates rates = ReadNightRates(settings);
        EXPECT_EQ(rates.night, expected);
        EXPECT_EQ(rates.day, 100U * 1024);
    }
}

// Feeds MeteredRule a series of answers and checks the hold after each. The first real answer
// counts at once; after that, a change has to stand for five seconds before the hold follows it.
TEST(MeteredRuleTest, MeteredHoldsAndNotMeteredLetsGoOnceAChangeHasStoodFiveSeconds)
{
    struct Reading
    {
        // Counted from the start of the case, not from the reading before.
        std::chrono::milliseconds at;
        std::optional<std::uint32_t> metered; // none: NetworkManager did not answer
        // What Judge() must return for this reading, and what Held() must still say after it.
        bool held;
    };
    const struct
    {
        const char *name;
        bool allowed;
        // Guessed and certain answers count as the same side: 4 at 1 s and 2 at 6 s are one change
        // that has stood five seconds, while at 5999 ms it is still a millisecond short. In the
        // flapping case 3 at 4 s begins a new count, and 2 at 8 s drops it after four seconds. A
        // missing answer neither drops the count nor begins it again.
        std::vector<Reading> readings;
    } cases[] = {
        {"the first answer counts at once: yes", false, {{0s, 1, true}}},
        {"the first answer counts at once: guessed yes", false, {{0s, 3, true}}},
        {"the first answer counts at once: no", false, {{0s, 2, false}}},
        {"the first answer counts at once: guessed no", false, {{0s, 4, false}}},
        {"unknown changes nothing", false, {{0s, 0, false}, {10s, 0, false}}},
        {"no answer changes nothing", false,
            {{0s, std::nullopt, false}, {1s, 1, true}, {2s, std::nullopt, true},
                {20s, std::nullopt, true}}},
        {"turning metered counts after five seconds", false,
            {{0s, 2, false}, {1s, 1, false}, {5s, 1, false}, {6s, 1, true}}},
        {"turning not metered counts after five seconds", false,
            {{0s, 1, true}, {1s, 4, true}, {5999ms, 2, true}, {6s, 2, false}}},
        {"a connection that flaps changes nothing", false,
            {{0s, 2, false}, {1s, 1, false}, {3s, 2, false}, {4s, 3, false}, {8s, 2, false},
                {20s, 2, false}}},
        {"a change seen again only after a gap in the answers", false,
            {{0s, 2, false}, {1s, 1, false}, {3s, std::nullopt, false}, {6s, 1, true}}},
        {"allowed: a metered connection holds nothing", true, {{0s, 1, false}, {10s, 3, false}}},
    };
    for (const auto &[name, allowed, readings] : cases) {
        SCOPED_TRACE(name);
        // A new rule for each case, since it remembers its state and the change it is waiting on.
        MeteredRule rule(allowed);
        for (const auto &[at, metered, held] : readings) {
            SCOPED_TRACE(at.count());
            EXPECT_EQ(rule.Judge(metered, at), held);
            EXPECT_EQ(rule.Held(), held);
        }
    }
}

class UtcZone final : public LocalZone
{
public:
    std::int64_t OffsetSeconds(std::int64_t) const override { return 0; }
};

// Counts the questions as well, because "not held" alone would not show whether the connection was
// asked about.
class FakeMetered final : public MeteredConnection
{
public:
    std::optional<std::uint32_t> Metered() override
    {
        ++m_nAsked;
        return m_value;
    }
    // Empty at first, as when NetworkManager does not answer.
    std::optional<std::uint32_t> m_value;
    int m_nAsked = 0;
};

class FakeIdle final : public SessionIdle
{
public:
    std::optional<bool> Idle() override
    {
        ++m_nAsked;
        return m_value;
    }
    // Empty is "no answer", which is not the same as false, the user being at the computer.
    std::optional<bool> m_value;
    int m_nAsked = 0;
};

// Follows one NightConditions object through an evening and a night. Each OnTick() works out the
// rate from the window and the session and the hold from the connection, so the test changes one
// of these at a time and looks at the next verdict.
TEST(NightConditionsTest, EachTickTakesTheRateOfTheNightAndTheSessionAndTheMeteredHold)
{
    const UtcZone zone;
    FakeClock clock;
    // Armed at 22:00 UTC: the night runs from 1:00 to 7:00.
    const std::int64_t evening = *clock.m_utcSeconds;
    // Both times are earlier in the day than 22:00, so they fall on the next morning. The
    // conditions get the window by pointer, and it must outlive them.
    const NightWindow window(zone, ClockTime {1, 0}, ClockTime {7, 0}, evening);
    FakeMetered metered;
    FakeIdle idle;
    NightConditions conditions(clock, &window, &metered, &idle, {2048, 1024}, false);

    auto verdict = conditions.OnTick();
    EXPECT_EQ(verdict.rate, 1024U) << "outside the night";
    EXPECT_EQ(idle.m_nAsked, 0) << "the session matters only inside the night";
    EXPECT_FALSE(verdict.held);

    // Four hours after 22:00 is 2:00, an hour into the night.
    clock.m_utcSeconds = evening + std::int64_t {4} * 3600; // 2:00
    idle.m_value = true;
    EXPECT_EQ(conditions.OnTick().rate, 2048U);
    idle.m_value = false;
    EXPECT_EQ(conditions.OnTick().rate, 1024U) << "the user is at the computer";
    idle.m_value.reset();
    EXPECT_EQ(conditions.OnTick().rate, 2048U) << "logind does not answer";

    // Until now there was no answer, so this is the first one and holds at once, without the five
    // seconds.
    metered.m_value = 1;
    verdict = conditions.OnTick();
    EXPECT_TRUE(verdict.held);
    EXPECT_TRUE(verdict.heldNow);
    verdict = conditions.OnTick();
    EXPECT_TRUE(verdict.held);
    // held lasts as long as the hold does, but heldNow is true just on the tick that begins it, so
    // that a caller can announce the hold a single time.
    EXPECT_FALSE(verdict.heldNow) << "said once";
    // Now it is a change: first seen a second later, still held on that tick, and let go when it
    // has stood five seconds.
    metered.m_value = 2;
    clock.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(conditions.OnTick().held);
    clock.Advance(std::chrono::seconds(5));
    EXPECT_FALSE(conditions.OnTick().held);

    // Allowed: NetworkManager is never asked; no night and no services: the day's rate.
    NightConditions allowed(clock, nullptr, &metered, nullptr, {2048, 1024}, true);
    // Noted after the object is made, so the comparison at the end covers the tick alone.
    const int asked = metered.m_nAsked;
    metered.m_value = 1;
    verdict = allowed.OnTick();
    EXPECT_FALSE(verdict.held);
    EXPECT_EQ(verdict.rate, 1024U);
    EXPECT_EQ(metered.m_nAsked, asked);
}

TEST(NightTextsTest, TheStoppedLineSaysHowFarAndWhenTheListGoesOn)
{
    const std::int64_t gigabytes21 = 2'100'000'000;
    const std::int64_t gigabytes40 = 4'000'000'000;
    // Sizes are in units of 1000, with one decimal below ten: 2'100'000'000 bytes are 2.1 GB,
    // while 120'000'000 are 120 MB.
    EXPECT_EQ(
        NightTexts::StoppedLine({7, 0}, gigabytes21, gigabytes40, "setup.iso", ClockTime {1, 0}),
        "Stopped at 7:00 AM: 2.1 GB of 4.0 GB of setup.iso. The list goes on at 1:00 AM");
    EXPECT_EQ(NightTexts::StoppedLine({6, 30}, 512, std::nullopt, "notes.txt", ClockTime {23, 15}),
        "Stopped at 6:30 AM: 512 bytes of notes.txt. The list goes on at 11:15 PM");
    // A size of 0 is treated like an unknown one and leaves out the "of" part, and without a start
    // the second sentence goes too. Noon is 12:00 PM, not 0:00 PM.
    EXPECT_EQ(NightTexts::StoppedLine({12, 0}, 120'000'000, 0, "a.zip", std::nullopt),
        "Stopped at 12:00 PM: 120 MB of a.zip");
}

// Goes through what may be set: start and stop share one sentence, the choice follows after a
// semicolon, and "Nothing" is not mentioned. With nothing armed the text is empty.
TEST(NightTextsTest, TheStatusBarSaysWhatIsArmed)
{
    const std::optional<ClockTime> none;
    const struct
    {
        std::optional<ClockTime> start;
        std::optional<ClockTime> stop;
        WhenDone whenDone;
        const char *expected;
    } cases[] = {
        {ClockTime {1, 0}, none, WhenDone::Suspend,
            "The list starts at 1:00 AM; Suspend when it is done"},
        {ClockTime {1, 0}, ClockTime {7, 0}, WhenDone::PowerOff,
            "The list starts at 1:00 AM and stops at 7:00 AM; Power off when it is done"},
        {none, ClockTime {7, 0}, WhenDone::Nothing, "The list stops at 7:00 AM"},
        {ClockTime {23, 30}, none, WhenDone::Nothing, "The list starts at 11:30 PM"},
        {none, none, WhenDone::Suspend, "Suspend when the list is done"},
        {none, none, WhenDone::Nothing, ""},
    };
    for (const auto &[start, stop, whenDone, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(NightTexts::ArmedText(start, stop, whenDone), expected);
    }
}

} // namespace
