#include "transfer/http/HttpHeaderField.h"

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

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
    std::size_t lineStart = header.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const std::size_t lineEnd = header.find("\r\n", lineStart);
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), name))
            return TrimBlanks(line.substr(colon + 1));
        lineStart = lineEnd;
    }
    return std::nullopt;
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
