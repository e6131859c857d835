#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// UTF-8 as the address parser and the report's escaping read it, byte by byte, whatever the
// locale.

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0
// (no overlong forms, no surrogates, nothing past U+10FFFF; an ASCII byte is no sequence here).
std::size_t DecodeUtf8(std::string_view text, std::uint32_t &codePoint);

// Whether every byte of `text` is ASCII or part of a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// Characters that turn the direction of the text around them or are not seen at all, so that
// a name can be made to read as another: U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069.
bool IsDirectionalCharacter(std::uint32_t codePoint);
// Whether `text` holds one, as a well-formed sequence.
bool HasDirectionalCharacter(std::string_view text);
