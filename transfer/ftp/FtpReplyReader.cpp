#include "transfer/ftp/FtpReplyReader.h"

#include "text/Characters.h"

#include <climits>
#include <cstring>

std::size_t FtpReplyReader::Add(std::string_view bytes)
{
    std::size_t used = 0;
    while (used < bytes.size() && !m_bComplete) {
        const char c = bytes[used++];
        if (m_bFirstLine)
            TakeCodeByte(c);
        if (m_bAfterCr && c == '\n') {
            EndLine();
            continue;
        }
        if (m_nHead < kHeadSize)
            m_head[m_nHead++] = c;
        m_bAfterCr = c == '\r';
    }
    return used;
}

int FtpReplyReader::Code() const
{
    return static_cast<int>(m_bNegative ? -m_nValue : m_nValue);
}

void FtpReplyReader::TakeCodeByte(char c)
{
    switch (m_codeState) {
    case CodeState::Blank:
        if (IsBlank(c))
            return;
        if (c == '+' || c == '-') {
            m_bNegative = c == '-';
            m_codeState = CodeState::Sign;
            return;
        }
        [[fallthrough]];
    case CodeState::Sign:
    case CodeState::Digits:
        if (!IsDigit(c)) {
            m_codeState = CodeState::Done;
            return;
        }
        m_codeState = CodeState::Digits;
        m_nValue = m_nValue * 10 + (c - '0');
        if (m_nValue > INT_MAX)
            m_nValue = INT_MAX; // held, not overflowed: it classifies as no known code
        return;
    case CodeState::Done:
        return;
    }
}

void FtpReplyReader::EndLine()
{
    // The head holds the line's first bytes, its CR among them when the line is that short.
    const bool startsWithCode =
        m_nHead == kHeadSize && IsDigit(m_head[0]) && IsDigit(m_head[1]) && IsDigit(m_head[2]);
    if (m_bFirstLine) {
        m_bFirstLine = false;
        m_codeState = CodeState::Done;
        if (startsWithCode && m_head[3] == '-') {
            std::memcpy(m_marker, m_head, 3);
            m_marker[3] = ' ';
        } else {
            m_bComplete = true;
        }
    } else if (m_nHead == kHeadSize && std::memcmp(m_head, m_marker, kHeadSize) == 0) {
        m_bComplete = true;
    }
    m_nHead = 0;
    m_bAfterCr = false;
}
