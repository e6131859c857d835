#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The rate of --limit-rate: bytes a second as a whole number, alone or followed by k (1024) or
// M (1024²), in either case: "100000", "500k", "2M". 0 is no limit.
namespace RateOption {

inline constexpr const char *kMissing = "--limit-rate needs a rate such as 500k";
inline constexpr const char *kBadRate = "--limit-rate needs a whole number of bytes a second, "
                                        "alone or followed by k or M (500k, 2M)";

// The rate in bytes a second; none when the text is not one, or beyond 1024 G.
std::optional<std::uint64_t> Parse(const std::string &text);

} // namespace RateOption
