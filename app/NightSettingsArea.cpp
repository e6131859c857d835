#include "app/NightSettingsArea.h"

#include "res/DialogBuilder.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/FormConversion.h"
#include "schedule/JobFormValues.h"
#include "schedule/SchedulingTexts.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Refused rates: a whole number of KB a second, 0 for no limit.
constexpr const char *kNoSuchRate =
    "Please enter the rate as a whole number of KB/s (0 for no limit).";

struct TimeBoxes
{
    int hour;
    int minute;
    int am;
    int pm;
};
constexpr TimeBoxes kStartBoxes {
    kIdcNightStartHour, kIdcNightStartMinute, kIdcNightStartAm, kIdcNightStartPm};
constexpr TimeBoxes kStopBoxes {
    kIdcNightStopHour, kIdcNightStopMinute, kIdcNightStopAm, kIdcNightStopPm};

QLineEdit &Edit(const DialogControls &controls, int id)
{
    return controls.Control<QLineEdit>(id);
}

QAbstractButton &Button(const DialogControls &controls, int id)
{
    return controls.Control<QAbstractButton>(id);
}

void ShowTime(const DialogControls &controls, const TimeBoxes &boxes, std::optional<ClockTime> time)
{
    const ClockTime shown = time.value_or(ClockTime {});
    char minute[8];
    std::snprintf(minute, sizeof minute, "%02d", static_cast<int>(shown.minute));
    Edit(controls, boxes.hour)
        .setText(time ? QString::number(shown.hour % 12 == 0 ? 12 : shown.hour % 12) : QString());
    Edit(controls, boxes.minute).setText(time ? QString::fromLatin1(minute) : QString());
    Button(controls, shown.hour < 12 ? boxes.am : boxes.pm).setChecked(true);
}

// The time the boxes say, as the form reads its start time; none when no clock shows it.
std::optional<ClockTime> ReadTime(const DialogControls &controls, const TimeBoxes &boxes)
{
    const std::string hourText = Edit(controls, boxes.hour).text().toStdString();
    const std::string minuteText = Edit(controls, boxes.minute).text().toStdString();
    const int amPm = Button(controls, boxes.pm).isChecked() ? kAmPmPm : kAmPmAm;
    const std::int32_t hour = StartHourOnClock(IntegerValueOfText(hourText), amPm);
    const std::int32_t minute = IntegerValueOfText(minuteText);
    if (hourText.empty() || minuteText.empty() || !IsClockTime(hour, minute))
        return std::nullopt;
    return ClockTime {hour, minute};
}

// The KB a second a rate box says; none for anything but digits (an empty box is 0).
std::optional<std::uint64_t> ReadRate(const QLineEdit &edit)
{
    const QString text = edit.text().trimmed();
    if (text.isEmpty())
        return 0;
    bool whole = false;
    const qulonglong value = text.toULongLong(&whole);
    for (const QChar character : text) {
        if (!character.isDigit())
            return std::nullopt;
    }
    if (!whole || value > (std::uint64_t {1} << 30))
        return std::nullopt;
    return value;
}

} // namespace

NightSettingsArea::NightSettingsArea(NightSettingsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    m_controls = BuildDialog(kIddNightSettings, *this);
    for (const int id :
        {kIdcNightStartHour, kIdcNightStartMinute, kIdcNightStopHour, kIdcNightStopMinute})
        Edit(m_controls, id).setMaxLength(2);
    for (const int id : {kIdcNightRate, kIdcDayRate})
        Edit(m_controls, id).setMaxLength(10);
    connect(&m_controls.Control<QPushButton>(kIdcNightApply), &QPushButton::clicked, this,
        [this] { OnApply(); });
    for (const int id : {kIdcNightStartNow, kIdcNightStartAt, kIdcNightStop}) {
        connect(
            &Button(m_controls, id), &QAbstractButton::toggled, this, [this] { EnableTimes(); });
    }
    Load();
}

void NightSettingsArea::Load()
{
    const ListNight &night = m_sources.list.List().night;
    Button(m_controls, night.start ? kIdcNightStartAt : kIdcNightStartNow).setChecked(true);
    ShowTime(m_controls, kStartBoxes, night.start);
    Button(m_controls, kIdcNightStop).setChecked(night.stop.has_value());
    ShowTime(m_controls, kStopBoxes, night.stop);
    const int doneId = night.whenDone == WhenDone::Suspend ? kIdcNightSuspend
        : night.whenDone == WhenDone::PowerOff             ? kIdcNightPowerOff
                                                           : kIdcNightDoNothing;
    Button(m_controls, doneId).setChecked(true);
    using namespace SettingsKeys;
    for (const auto &[id, key] : {std::pair {kIdcNightRate, kNightRate}, {kIdcDayRate, kDayRate}}) {
        const std::string value = m_sources.settings.ReadString(kSectionSettings, key);
        Edit(m_controls, id)
            .setText(value.empty() ? QStringLiteral("0") : QString::fromStdString(value));
    }
    Button(m_controls, kIdcAllowMetered)
        .setChecked(IsSwitchOn(m_sources.settings.ReadString(kSectionSettings, kAllowMetered)));
    EnableTimes();
}

void NightSettingsArea::EnableTimes()
{
    const bool at = Button(m_controls, kIdcNightStartAt).isChecked();
    const bool stop = Button(m_controls, kIdcNightStop).isChecked();
    for (const int id :
        {kIdcNightStartHour, kIdcNightStartMinute, kIdcNightStartAm, kIdcNightStartPm})
        m_controls.Control<QWidget>(id).setEnabled(at);
    for (const int id : {kIdcNightStopHour, kIdcNightStopMinute, kIdcNightStopAm, kIdcNightStopPm})
        m_controls.Control<QWidget>(id).setEnabled(stop);
}

bool NightSettingsArea::OnApply()
{
    ListNight night;
    const auto refuse = [this](const char *text, int focusId) {
        m_sources.messages.Show(this, QString::fromUtf8(text), MessageButtons::Ok);
        Edit(m_controls, focusId).setFocus();
        return false;
    };
    if (Button(m_controls, kIdcNightStartAt).isChecked()) {
        night.start = ReadTime(m_controls, kStartBoxes);
        if (!night.start)
            return refuse(SchedulingTexts::kNoSuchStartTime, kIdcNightStartHour);
    }
    if (Button(m_controls, kIdcNightStop).isChecked()) {
        night.stop = ReadTime(m_controls, kStopBoxes);
        if (!night.stop)
            return refuse(SchedulingTexts::kNoSuchStartTime, kIdcNightStopHour);
    }
    const std::optional<std::uint64_t> nightRate = ReadRate(Edit(m_controls, kIdcNightRate));
    if (!nightRate)
        return refuse(kNoSuchRate, kIdcNightRate);
    const std::optional<std::uint64_t> dayRate = ReadRate(Edit(m_controls, kIdcDayRate));
    if (!dayRate)
        return refuse(kNoSuchRate, kIdcDayRate);
    if (Button(m_controls, kIdcNightSuspend).isChecked())
        night.whenDone = WhenDone::Suspend;
    if (Button(m_controls, kIdcNightPowerOff).isChecked())
        night.whenDone = WhenDone::PowerOff;
    using namespace SettingsKeys;
    SettingsStore &settings = m_sources.settings;
    settings.WriteString(kSectionSettings, kNightRate, std::to_string(*nightRate));
    settings.WriteString(kSectionSettings, kDayRate, std::to_string(*dayRate));
    settings.WriteString(kSectionSettings, kAllowMetered,
        std::string(Button(m_controls, kIdcAllowMetered).isChecked() ? kSwitchOn : kSwitchOff));
    m_sources.list.SetNight(night);
    m_sources.nightChanged();
    Load();
    return true;
}
