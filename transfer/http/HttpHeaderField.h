#pragma once

#include <optional>
#include <string_view>

// Whether `a` and `b` are the same text but for the letter case of ASCII letters, as header
// field names and URI schemes compare.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `text` without the spaces and tabs at either end, as a field's value is read.
std::string_view TrimBlanks(std::string_view text);

// The value of the first line named `name` (in any letter case) in a response's header block,
// status line first, without the blanks around it. None when no line has that name.
std::optional<std::string_view> FindHeaderField(std::string_view header, std::string_view name);

// The parts of a response's status line, "HTTP/1.0 404 Not Found": the text between its first
// and its second space, and all that follows the second.
struct StatusLineParts
{
    std::string_view code;
    std::string_view reason;
};

// The status line of `collected` (up to its first CR LF, or all of it) in its parts; none when
// the line holds no space.
std::optional<StatusLineParts> SplitStatusLine(std::string_view collected);
