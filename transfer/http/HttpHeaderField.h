#pragma once

#include <optional>
#include <string_view>

// `text` without the spaces and tabs at either end, as a field's value is read.
std::string_view TrimBlanks(std::string_view text);

// Walks the field lines of a header block (the status line first, lines ending in CR LF),
// handing `take` each line's name and its value as it stands (all after the colon) until `take`
// returns false. A line without a colon is passed over.
template<typename Take> void ForEachHeaderField(std::string_view header, Take take)
{
    std::size_t lineStart = header.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const std::size_t lineEnd = header.find("\r\n", lineStart);
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && !take(line.substr(0, colon), line.substr(colon + 1)))
            return;
    }
}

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

// The status code of the status line as a number; none unless it is three digits.
std::optional<int> StatusCode(std::string_view collected);
