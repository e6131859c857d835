#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// `text` without the spaces and tabs at either end, as a field's value is read.
std::string_view TrimBlanks(std::string_view text);

// One line of a response's head: the text from `from` up to its line feed, without the carriage
// return before it if there is one, and where the next line begins. A line ends in CR LF or in a
// bare LF; a CR alone ends nothing and stays in the line. Without a line feed the line runs to
// the end of `text`, and `next` is npos.
struct HeadLine
{
    std::string_view text;
    std::size_t next = std::string_view::npos;
};
HeadLine ReadHeadLine(std::string_view text, std::size_t from);

// Where the head of a response ends in `collected`: just past the empty line that follows its
// status line and fields, searched for from the line end at or after `from` on. None while no
// line feed is followed by an empty line.
std::optional<std::size_t> FindHeadEnd(std::string_view collected, std::size_t from = 0);

// Walks the field lines of a header block (the status line first), handing `take` each line's
// name and its value as it stands (all after the colon) until `take` returns false or the empty
// line that ends the block. A line without a colon is passed over.
template<typename Take> void ForEachHeaderField(std::string_view header, Take take)
{
    std::size_t lineStart = ReadHeadLine(header, 0).next;
    while (lineStart != std::string_view::npos) {
        const HeadLine line = ReadHeadLine(header, lineStart);
        if (line.text.empty() && line.next != std::string_view::npos)
            return;
        lineStart = line.next;
        const std::size_t colon = line.text.find(':');
        if (colon != std::string_view::npos
            && !take(line.text.substr(0, colon), line.text.substr(colon + 1)))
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

// The status line of `collected` (its first line, or all of it) in its parts; none when the
// line holds no space.
std::optional<StatusLineParts> SplitStatusLine(std::string_view collected);

// The status code of the status line as a number; none unless it is three digits.
std::optional<int> StatusCode(std::string_view collected);
