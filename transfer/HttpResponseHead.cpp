#include "HttpResponseHead.h"

#include <cstring>

namespace {

constexpr std::string_view kStatusLinePrefix = "HTTP/1.";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr const char *kInvalidResponse = "Invalid response from the server";

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

HttpResponseHead::HttpResponseHead()
{
    std::memset(m_buffer, 0, sizeof m_buffer);
}

HttpResponseHead::Step HttpResponseHead::Add(const char *chunk, std::size_t size)
{
    if (m_nCollected == 0 && !std::string_view(chunk, size).starts_with(kStatusLinePrefix))
        return Step::NoStatusLine;
    if (m_nCollected + size > kCapacity)
        return Step::TooLong;
    std::memcpy(m_buffer + m_nCollected, chunk, size);
    m_nCollected += size;
    const std::size_t end = Collected().find(kHeaderEnd);
    if (end == std::string_view::npos)
        return Step::NeedMore;
    m_bodyStart = end + kHeaderEnd.size();
    return Step::HeaderEnded;
}

std::string_view HttpResponseHead::Header() const
{
    return m_bodyStart ? Collected().substr(0, *m_bodyStart) : Collected();
}

std::string_view HttpResponseHead::Body() const
{
    if (!m_bodyStart)
        return {};
    return Collected().substr(*m_bodyStart);
}

HttpStatusCheck CheckStatusLine(std::string_view collected)
{
    const std::size_t lineEnd = collected.find("\r\n");
    if (lineEnd == std::string_view::npos)
        return {false, kInvalidResponse};
    const std::string_view line = collected.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos)
        return {false, kInvalidResponse};
    const std::string_view rest = line.substr(firstSpace + 1);
    const std::size_t secondSpace = rest.find(' ');
    const std::string_view code = rest.substr(0, secondSpace);
    const std::string_view reason =
        secondSpace == std::string_view::npos ? std::string_view() : rest.substr(secondSpace + 1);
    if (!code.empty() && std::string_view("1345").find(code.front()) != std::string_view::npos)
        return {false, "Download error: " + std::string(reason)};
    return {true, {}};
}

std::optional<std::uint64_t> FindContentLength(std::string_view header)
{
    constexpr std::string_view kName = "content-length";
    std::size_t lineStart = header.find("\r\n");
    while (lineStart != std::string_view::npos) {
        lineStart += 2;
        const std::size_t lineEnd = header.find("\r\n", lineStart);
        const std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), kName)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            std::uint64_t length = 0;
            std::size_t digits = 0;
            for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9';
                 ++digits) {
                if (length > (UINT64_MAX - 9) / 10)
                    return std::nullopt;
                length = length * 10 + static_cast<std::uint64_t>(value[digits] - '0');
            }
            if (digits == 0)
                return std::nullopt;
            return length;
        }
        lineStart = lineEnd;
    }
    return std::nullopt;
}
