#pragma once

#include <cstdint>

// Result codes of the pppd dialler. A dial that pppd itself gave up on yields pppd's own exit
// status (1 to 19 are documented); the codes from 700 up are the dialler's own.
inline constexpr std::uint32_t kPppdLastDocumentedStatus = 19;

inline constexpr std::uint32_t kPppdErrorNoSuchEntry = 700;
inline constexpr std::uint32_t kPppdErrorEntryUnreadable = 701;
inline constexpr std::uint32_t kPppdErrorCannotStart = 702;
inline constexpr std::uint32_t kPppdErrorStopped = 703;
inline constexpr std::uint32_t kPppdErrorAbandoned = 704;
inline constexpr std::uint32_t kPppdErrorNoInterfaces = 705;
// What the error-text lookup answers for a code it has no text for.
inline constexpr std::uint32_t kPppdErrorNoText = 706;

// The text for `code`, or nullptr when there is none (success, an undocumented pppd status).
const char *PppdErrorText(std::uint32_t code);
