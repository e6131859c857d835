#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character rules that the address parser, the dialler's settings and the protocols share.
// They look at bytes and ASCII only, whatever the locale: the <cctype> functions follow it.

// '0' to '9'.
bool IsDigit(char c);
// The value of a hexadecimal digit in either letter case, -1 for any other character.
int HexDigitValue(char c);
// The blanks a number may follow: space, tab, line feed, vertical tab, form feed, carriage
// return.
bool IsBlank(char c);
// Bytes 0 to 31 and 127.
bool IsControlCharacter(char c);
bool HasControlCharacter(std::string_view text);

// Characters as the user sees them in UTF-8 text: every byte that does not continue a sequence.
std::size_t CountCharacters(std::string_view text);

// ASCII letters in lower case; every other byte stays as it is.
char LowerAscii(char c);
std::string LowerAscii(std::string_view text);
// Whether `a` and `b` are the same text but for the letter case of ASCII letters, as header
// field names and URI schemes compare.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Whether `text` begins with `prefix` but for the letter case of ASCII letters.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
