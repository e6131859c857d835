#pragma once

#include <string>
#include <string_view>
#include <vector>

// The word syntax of pppd's options files and secrets files.
struct PppdOptionWord
{
    std::string text;
    bool startsLine = false; // the first word of the text, or the first after a line break
};

// Splits `text` into words as pppd reads them: words lie between white space; "..." and '...'
// quote white space; '#' outside quotes starts a comment that runs to the end of the line; a
// backslash quotes the next character, with the C-like escapes \a \b \f \n \r \s (space) \t,
// \ooo (up to three octal digits) and \xhh (up to two hex digits); backslash-newline is dropped.
std::vector<PppdOptionWord> SplitPppdOptionWords(std::string_view text);

// Text that pppd reads back as exactly one word equal to `value`, whatever bytes it holds.
std::string QuotePppdOptionWord(std::string_view value);
