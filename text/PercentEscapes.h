#pragma once

#include <string>
#include <string_view>

// "%" and two hexadecimal digits, in either case, as the byte they stand for ("%20" a space,
// "%C3%BC" the two bytes of "ü"); a "%" without two such digits after it stays as it is. The
// bytes decoded are not checked: what they may be is the caller's to say.
std::string DecodePercentEscapes(std::string_view text);
