#include "transfer/http/ChunkedBody.h"

#include "text/Characters.h"

#include <algorithm>
#include <cstdint>

bool ChunkedBody::TakeLine(std::string_view &bytes, std::size_t limit)
{
    const std::size_t feed = bytes.find('\n');
    const std::size_t taken = feed == std::string_view::npos ? bytes.size() : feed;
    if (m_line.size() + taken > limit) {
        m_state = State::Malformed;
        return false;
    }
    m_line.append(bytes.substr(0, taken));
    bytes.remove_prefix(feed == std::string_view::npos ? taken : taken + 1);
    if (feed == std::string_view::npos)
        return false;
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    return true;
}

void ChunkedBody::EndSizeLine()
{
    // chunk-size [ BWS ";" chunk-ext ]: the size in hexadecimal, then at most blanks and the
    // extensions, which are dropped.
    std::uint64_t size = 0;
    std::size_t digits = 0;
    while (digits < m_line.size() && HexDigitValue(m_line[digits]) >= 0) {
        if (digits == kMaxSizeDigits || size > (static_cast<std::uint64_t>(INT64_MAX) >> 4)) {
            m_state = State::Malformed;
            return;
        }
        size = size << 4 | static_cast<std::uint64_t>(HexDigitValue(m_line[digits]));
        ++digits;
    }
    std::size_t after = digits;
    while (after < m_line.size() && (m_line[after] == ' ' || m_line[after] == '\t'))
        ++after;
    if (digits == 0 || (after < m_line.size() && m_line[after] != ';')) {
        m_state = State::Malformed;
        return;
    }
    m_line.clear();
    m_nLeft = size;
    m_part = size == 0 ? Part::Trailers : Part::Data;
}

std::string_view ChunkedBody::Next(std::string_view &bytes)
{
    while (m_state == State::Reading && !bytes.empty()) {
        switch (m_part) {
        case Part::SizeLine:
            if (TakeLine(bytes, kMaxSizeLine))
                EndSizeLine();
            break;
        case Part::Data: {
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_nLeft, bytes.size()));
            const std::string_view data = bytes.substr(0, run);
            bytes.remove_prefix(run);
            m_nLeft -= run;
            if (m_nLeft == 0)
                m_part = Part::DataLineEnd;
            return data;
        }
        case Part::DataLineEnd:
        case Part::DataLineFeed: {
            const char c = bytes.front();
            bytes.remove_prefix(1);
            if (c == '\n')
                m_part = Part::SizeLine;
            else if (c == '\r' && m_part == Part::DataLineEnd)
                m_part = Part::DataLineFeed;
            else
                m_state = State::Malformed;
            break;
        }
        case Part::Trailers: {
            const std::size_t before = bytes.size();
            const bool ended = TakeLine(bytes, m_line.size() + kMaxTrailers - m_nTrailerBytes);
            m_nTrailerBytes += before - bytes.size();
            if (!ended)
                break;
            if (m_line.empty())
                m_state = State::Ended;
            m_line.clear();
            break;
        }
        }
    }
    return {};
}
