#include "remoteaccess/pppd/PppdOptionWords.h"

#include "text/Characters.h"

#include <cctype>

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Appends the character of the escape whose first character (the one after the backslash) is
// at `pos`, and returns the position after the escape.
std::size_t AppendEscape(std::string_view text, std::size_t pos, std::string &word)
{
    const char c = text[pos];
    switch (c) {
    case 'a':
        word += '\a';
        return pos + 1;
    case 'b':
        word += '\b';
        return pos + 1;
    case 'f':
        word += '\f';
        return pos + 1;
    case 'n':
        word += '\n';
        return pos + 1;
    case 'r':
        word += '\r';
        return pos + 1;
    case 's':
        word += ' ';
        return pos + 1;
    case 't':
        word += '\t';
        return pos + 1;
    default:
        break;
    }
    if (IsOctalDigit(c)) {
        unsigned value = 0;
        std::size_t end = pos;
        while (end < text.size() && end - pos < 3 && IsOctalDigit(text[end]))
            value = value * 8 + static_cast<unsigned>(text[end++] - '0');
        word += static_cast<char>(value);
        return end;
    }
    if (c == 'x') {
        unsigned value = 0;
        std::size_t end = pos + 1;
        while (end < text.size() && end - pos - 1 < 2 && HexDigitValue(text[end]) >= 0)
            value = value * 16 + static_cast<unsigned>(HexDigitValue(text[end++]));
        word += static_cast<char>(value);
        return end;
    }
    word += c;
    return pos + 1;
}

// Reads the word that starts at `pos` into `word` and returns the position after it.
std::size_t ReadWord(std::string_view text, std::size_t pos, std::string &word)
{
    char quote = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\\') {
            if (pos + 1 == text.size())
                return pos + 1;
            if (text[pos + 1] == '\n')
                pos += 2;
            else
                pos = AppendEscape(text, pos + 1, word);
            continue;
        }
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
            ++pos;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            ++pos;
            continue;
        }
        if (IsSpace(c) || c == '#')
            return pos;
        word += c;
        ++pos;
    }
    return pos;
}

} // namespace

std::vector<PppdOptionWord> SplitPppdOptionWords(std::string_view text)
{
    std::vector<PppdOptionWord> words;
    bool lineBreakSeen = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\n') {
            lineBreakSeen = true;
            ++pos;
        } else if (c == '\\' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            pos += 2;
        } else if (IsSpace(c)) {
            ++pos;
        } else if (c == '#') {
            pos = text.find('\n', pos);
            if (pos == std::string_view::npos)
                pos = text.size();
        } else {
            PppdOptionWord word;
            word.startsLine = lineBreakSeen;
            lineBreakSeen = false;
            pos = ReadWord(text, pos, word.text);
            words.push_back(std::move(word));
        }
    }
    return words;
}

std::string QuotePppdOptionWord(std::string_view value)
{
    if (value.empty())
        return "\"\"";
    // Every byte as a three-digit octal escape: nothing in it can end the word or start a
    // comment, and no escape can swallow the digit that follows it.
    std::string quoted;
    quoted.reserve(value.size() * 4);
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        quoted += '\\';
        quoted += static_cast<char>('0' + ((byte >> 6) & 07));
        quoted += static_cast<char>('0' + ((byte >> 3) & 07));
        quoted += static_cast<char>('0' + (byte & 07));
    }
    return quoted;
}
