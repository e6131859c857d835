#pragma once

#include "job/JobRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct JobFormValues;

// How the OK command reads the numbers typed into the form's boxes.

// Leading blanks are skipped, an optional sign is taken, then decimal digits up to the first
// character that is not a digit; a text without such digits gives 0. A value beyond the 32-bit
// range stops at the nearest end of it.
std::int32_t IntegerValueOfText(std::string_view text);

// The number of attempts a job may make: the retries typed plus one. A negative number of
// retries counts as none, so the job makes exactly one attempt.
std::uint32_t AttemptLimitForRetries(std::string_view retriesText);

// The typed hour on the 24-hour clock: with PM an hour other than 12 gains 12; with AM, or no
// button chosen, 12 becomes 0. No other hour changes, so 13 PM gives 25, which no clock shows:
// see IsClockTime.
std::int32_t StartHourOnClock(std::int32_t typedHour, int amPm);

// Whether a clock ever shows this hour (0 to 23) and minute (0 to 59).
bool IsClockTime(std::int32_t hour, std::int32_t minute);

// The form's boxes as the request they ask for, or the message that refuses them: two empty
// time boxes without " Now" are no start time at all (not midnight or noon), and a time no clock
// shows would leave the job waiting for ever. The address and the checksum are the scheduler's
// to check; " Now" takes the time boxes as they are, unchecked.
struct JobFormReading
{
    std::optional<JobRequest> request;
    std::string refusal; // when there is no request
};
JobFormReading ReadJobForm(const JobFormValues &form);

// What the form's boxes show for `request`: its time on the 12-hour clock with a two-digit
// minute, its retries in digits; empty time boxes when it has no time.
JobFormValues FormTextOf(const JobRequest &request);
