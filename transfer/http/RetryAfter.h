#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// How long a Retry-After value (RFC 9110, 10.2.3) asks the client to wait, in seconds: a number
// of seconds as it stands, or an HTTP date less `now` (seconds since 1970 in UTC; none when the
// clock can't be read, and a date then asks for nothing). The date may be in the preferred form
// ("Sun, 06 Nov 1994 08:49:37 GMT") or either obsolete one ("Sunday, 06-Nov-94 08:49:37 GMT",
// "Sun Nov  6 08:49:37 1994"). A date already past asks for 0 seconds; a number too large for
// 32 bits is held at the largest. None for anything else.
std::optional<std::int32_t> RetryAfterSeconds(
    std::string_view value, std::optional<std::int64_t> now);
