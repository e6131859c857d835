#pragma once

#include "schedule/NightWindow.h"
#include "schedule/PowerService.h"

#include <cstdint>
#include <optional>
#include <string>

// The texts of the list's night: the stop time's report line, the wait for a connection that
// is not metered, and the status bar's line while a night is armed.
namespace NightTexts {

// One report line and the status bar, while a job waits for the connection.
inline constexpr const char *kWaitingMetered = "Waiting: the connection is metered";

// The stop time ended a download: "Stopped at 7:00 AM: 2.1 GB of 4.0 GB of setup.iso. The list
// goes on at 1:00 AM". Without a known size the count stands alone; without a next start the
// line ends after the file's name.
std::string StoppedLine(ClockTime stoppedAt, std::int64_t received,
    std::optional<std::int64_t> size, const std::string &fileName,
    std::optional<ClockTime> goesOnAt);

// The status bar while the list's start, stop or end action is armed: "The list starts at
// 1:00 AM; Suspend when it is done". Empty when nothing is armed.
std::string ArmedText(
    std::optional<ClockTime> start, std::optional<ClockTime> stop, WhenDone whenDone);

// The status bar while the form's own job has a "when done" choice: "Suspend when the download
// is done". Empty for none.
std::string JobArmedText(WhenDone whenDone);

} // namespace NightTexts
