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
    const std::string_view line = collected.substr(0, collected.find("\r\n"));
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
