#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The protocols' own ports, which an address leaves out.
inline constexpr std::int32_t kHttpPort = 80;
inline constexpr std::int32_t kHttpsPort = 443;
inline constexpr std::int32_t kFtpPort = 21;

// Text a server sent, made fit for a report line: it can't move the cursor, clear the screen,
// colour or break the line in a terminal or in the window. Control characters (bytes 0 to 31 and
// 127) and bytes that are no UTF-8 become "\x" and two hexadecimal digits ("\x1b"); the C1
// controls U+0080 to U+009F, the line and paragraph separators U+2028 and U+2029, and the
// characters that turn the direction of text or are not seen at all (U+200B to U+200F, U+202A to
// U+202E, U+2066 to U+2069, U+FEFF) become "\u" and four ("\u009b", "\u202e"); a backslash
// becomes two, so that an escape always reads as one. Every other character stays as it is.
std::string EscapeControlCharacters(std::string_view text);

// The longest reason phrase of a status line a report shows, in characters.
inline constexpr std::size_t kMaxReasonPhraseLength = 200;

// A reason phrase of a status line made fit for a report line: cut to its first
// kMaxReasonPhraseLength characters (counted before escaping, a byte that is no UTF-8 counting
// as one) and ended with "…" when it was longer, then escaped as EscapeControlCharacters does.
std::string ReasonPhraseText(std::string_view reason);
