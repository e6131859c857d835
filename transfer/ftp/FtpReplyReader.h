#pragma once

#include <cstddef>
#include <string_view>

// Follows one FTP reply as its bytes arrive, in pieces cut anywhere, CR and LF of one line end
// included. A reply is one line unless its first line begins with three digits and a hyphen;
// then it runs to the first later line that begins with those three digits and a space. Either
// way it ends with the CR LF of its last line; a bare LF ends no line of a reply, unlike a line of
// an HTTP answer's head. The reply code is read from the whole first line.
// Keeps a few bytes of state, whatever the reply's length.
class FtpReplyReader
{
public:
    // Takes the next bytes of the reply. Returns how many of them belong to it: all of them
    // while it is not complete, and once it is, those up to and including its final CR LF.
    std::size_t Add(std::string_view bytes);

    bool Complete() const { return m_bComplete; }
    // The code at the start of the first line, once that line has ended: leading white space
    // skipped, an optional sign, then decimal digits up to the first non-digit (held at
    // INT_MAX); 0 when there is no digit.
    int Code() const;

private:
    enum class CodeState { Blank, Sign, Digits, Done };
    static constexpr std::size_t kHeadSize = 4; // "220-", "220 "

    void TakeCodeByte(char c);
    void EndLine();

    CodeState m_codeState = CodeState::Blank;
    bool m_bNegative = false;
    long long m_nValue = 0;

    char m_head[kHeadSize] {}; // the first bytes of the current line
    std::size_t m_nHead = 0;
    char m_marker[kHeadSize] {}; // the start of the last line of a multi-line reply
    bool m_bFirstLine = true;
    bool m_bAfterCr = false;
    bool m_bComplete = false;
};
