#include "transfer/http/HttpHeaderField.h"

#include "text/Characters.h"

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

HeadLine ReadHeadLine(std::string_view text, std::size_t from)
{
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string_view::npos)
        return {text.substr(from), std::string_view::npos};
    std::string_view line = text.substr(from, feed - from);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return {line, feed + 1};
}

std::optional<std::size_t> FindHeadEnd(std::string_view collected, std::size_t from)
{
    for (std::size_t feed = collected.find('\n', from); feed != std::string_view::npos;
         feed = collected.find('\n', feed + 1)) {
        const std::string_view after = collected.substr(feed + 1);
        if (after.starts_with('\n'))
            return feed + 2;
        if (after.starts_with("\r\n"))
            return feed + 3;
    }
    return std::nullopt;
}

std::optional<std::string_view> FindHeaderField(std::string_view header, std::string_view name)
{
    std::optional<std::string_view> found;
    ForEachHeaderField(header, [&](std::string_view fieldName, std::string_view value) {
        if (EqualsIgnoringCase(fieldName, name))
            found = TrimBlanks(value);
        return !found;
    });
    return found;
}

std::optional<StatusLineParts> SplitStatusLine(std::string_view collected)
{
    const std::string_view line = ReadHeadLine(collected, 0).text;
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = line.substr(firstSpace + 1);
    const std::size_t secondSpace = rest.find(' ');
    return StatusLineParts {rest.substr(0, secondSpace),
        secondSpace == std::string_view::npos ? std::string_view() : rest.substr(secondSpace + 1)};
}

std::optional<int> StatusCode(std::string_view collected)
{
    const std::optional<StatusLineParts> parts = SplitStatusLine(collected);
    if (!parts || parts->code.size() != 3)
        return std::nullopt;
    int value = 0;
    for (const char digit : parts->code) {
        if (!IsDigit(digit))
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}
