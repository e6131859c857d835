#pragma once

#include <optional>
#include <string>
#include <string_view>

// Decodes base64 in the standard alphabet (RFC 4648, section 4), as HTTP fields carry digests.
// The "=" padding may be left off, and bits left over in the last character are dropped; none
// for any other character, a "=" before the end, more than two of them, or a length that no
// encoding has.
std::optional<std::string> DecodeBase64(std::string_view text);

// `bytes` in base64 with its padding.
std::string EncodeBase64(std::string_view bytes);
