/*
 * Parses a Structured Fields dictionary by recursive descent over a shrinking view of the text.
 * Dictionary reads a key, then hands the value to InnerList or Item; Item reads a BareItem, which
 * picks the reader for its type by the first character, and then the parameters. Each reader
 * removes what it accepts from the front of `m_input`, so the next one starts where it stopped. A
 * failed reader may leave the view part-way, so there is no going back: none is passed up and the
 * whole parse ends.
 */
#include "transfer/http/StructuredFields.h"

#include "digest/Base64.h"
#include "text/Characters.h"

#include <algorithm>

namespace {

bool IsLowerAlpha(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsAlpha(char c)
{
    return IsLowerAlpha(c) || (c >= 'A' && c <= 'Z');
}

// RFC 9110's tchar.
bool IsTokenCharacter(char c)
{
    return IsAlpha(c) || IsDigit(c)
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads one value at a time from the front of `m_input`, as the algorithms of section 4.2 do.
class Parser
{
public:
    explicit Parser(std::string_view input)
        : m_input(input)
    { }

    // Keys are separated by commas with optional blanks around them. Empty input is a valid
    // dictionary without members.
    std::optional<StructuredDictionary> Dictionary()
    {
        SkipSpaces();
        StructuredDictionary dictionary;
        while (!m_input.empty()) {
            std::optional<std::string> key = Key();
            if (!key)
                return std::nullopt;
            // A key without an equals sign stands for true, so "a;x=1, b" gives two Boolean
            // members with the text "1". Such a key may still carry parameters, which are read
            // below.
            StructuredMember member {StructuredMember::Kind::Boolean, "1"};
            if (Peek('=')) {
                m_input.remove_prefix(1);
                std::optional<StructuredMember> value = Peek('(') ? InnerList() : Item();
                if (!value)
                    return std::nullopt;
                member = std::move(*value);
            } else if (!Parameters()) {
                return std::nullopt;
            }
            // A repeated key replaces the value but keeps its first place: "a=1, b=2, a=3" gives
            // a=3, then b=2.
            const auto same = std::find_if(dictionary.begin(), dictionary.end(),
                [&](const auto &entry) { return entry.first == *key; });
            if (same != dictionary.end())
                same->second = std::move(member);
            else
                dictionary.emplace_back(std::move(*key), std::move(member));
            SkipBlanks();
            if (m_input.empty())
                return dictionary;
            if (!Peek(','))
                return std::nullopt;
            m_input.remove_prefix(1);
            SkipBlanks();
            // A comma must be followed by another member, so "a=1," fails.
            if (m_input.empty())
                return std::nullopt;
        }
        // Reached only when nothing was left after the leading spaces.
        return dictionary;
    }

private:
    bool Peek(char c) const { return !m_input.empty() && m_input.front() == c; }

    void SkipSpaces()
    {
        while (Peek(' '))
            m_input.remove_prefix(1);
    }

    // Tabs are allowed only around the commas between members; elsewhere the grammar takes spaces
    // alone, hence SkipSpaces.
    void SkipBlanks()
    {
        while (Peek(' ') || Peek('\t'))
            m_input.remove_prefix(1);
    }

    // A key starts with a lower-case letter or an asterisk; digits, '_', '-' and '.' may only
    // follow. An upper-case letter ends the key, so "Sha-256=1" fails at once and "sHA=1" fails at
    // the H.
    std::optional<std::string> Key()
    {
        if (m_input.empty() || (!IsLowerAlpha(m_input.front()) && m_input.front() != '*'))
            return std::nullopt;
        std::size_t length = 1;
        while (length < m_input.size()) {
            const char c = m_input[length];
            if (!IsLowerAlpha(c) && !IsDigit(c) && c != '_' && c != '-' && c != '.' && c != '*')
                break;
            ++length;
        }
        std::string key(m_input.substr(0, length));
        m_input.remove_prefix(length);
        return key;
    }

    // Checks any run of ";key" or ";key=value" and keeps none of it. Having no parameters is a
    // success. A parameter's value is a bare item, so it can't be a list or have parameters of its
    // own.
    bool Parameters()
    {
        while (Peek(';')) {
            m_input.remove_prefix(1);
            SkipSpaces();
            if (!Key())
                return false;
            if (Peek('=')) {
                m_input.remove_prefix(1);
                if (!BareItem())
                    return false;
            }
        }
        return true;
    }

    std::optional<StructuredMember> Item()
    {
        std::optional<StructuredMember> item = BareItem();
        if (!item || !Parameters())
            return std::nullopt;
        return item;
    }

    // The caller has already seen the opening bracket. Items are checked and dropped, so "(1 2)"
    // and "()" both give an InnerList with empty text.
    std::optional<StructuredMember> InnerList()
    {
        m_input.remove_prefix(1);
        while (!m_input.empty()) {
            SkipSpaces();
            if (Peek(')')) {
                m_input.remove_prefix(1);
                if (!Parameters())
                    return std::nullopt;
                return StructuredMember {StructuredMember::Kind::InnerList, {}};
            }
            if (!Item())
                return std::nullopt;
            // Items must be parted by a space: without this check "(1\"a\")" would pass as two
            // items.
            if (!Peek(' ') && !Peek(')'))
                return std::nullopt;
        }
        // The text ended before the closing bracket.
        return std::nullopt;
    }

    // The first character alone settles the type. The readers for strings, byte sequences and
    // Booleans rely on this and remove it unchecked.
    std::optional<StructuredMember> BareItem()
    {
        if (m_input.empty())
            return std::nullopt;
        const char first = m_input.front();
        if (first == '-' || IsDigit(first))
            return Number();
        if (first == '"')
            return String();
        if (first == '*' || IsAlpha(first))
            return Token();
        if (first == ':')
            return ByteSequence();
        if (first == '?')
            return Boolean();
        return std::nullopt;
    }

    // Reads up to 15 digits as an Integer, or up to 12 digits, a point and one to three more as a
    // Decimal. The text is kept as written, sign included.
    std::optional<StructuredMember> Number()
    {
        StructuredMember number {StructuredMember::Kind::Integer, {}};
        if (Peek('-')) {
            number.text += '-';
            m_input.remove_prefix(1);
        }
        if (m_input.empty() || !IsDigit(m_input.front()))
            return std::nullopt;
        std::size_t digits = 0;
        std::size_t fraction = 0;
        while (!m_input.empty()) {
            const char c = m_input.front();
            if (IsDigit(c)) {
                if (number.kind == StructuredMember::Kind::Decimal)
                    ++fraction;
            } else if (number.kind == StructuredMember::Kind::Integer && c == '.') {
                // `digits` counts only the whole part at this point, so "1234567890123.5", with 13
                // digits before the point, is refused.
                if (digits > 12)
                    return std::nullopt;
                number.kind = StructuredMember::Kind::Decimal;
            } else {
                break;
            }
            number.text += c;
            // The point is counted too, so the limit of 16 for a Decimal is 12 digits, the point
            // and 3 digits. The minus sign is not counted.
            ++digits;
            m_input.remove_prefix(1);
            if (number.kind == StructuredMember::Kind::Integer && digits > 15)
                return std::nullopt;
            if (number.kind == StructuredMember::Kind::Decimal && digits > 16)
                return std::nullopt;
        }
        // Refuses a point with nothing after it, as in "1.", and more than three decimals, as in
        // "1.2345".
        if (number.kind == StructuredMember::Kind::Decimal && (fraction == 0 || fraction > 3))
            return std::nullopt;
        return number;
    }

    // Keeps the text without its quotes and escapes. Only a quote or a backslash may be escaped,
    // and other characters must be printable ASCII. The cast matters where char is signed: bytes
    // from 0x80 up would otherwise be negative.
    std::optional<StructuredMember> String()
    {
        m_input.remove_prefix(1);
        StructuredMember string {StructuredMember::Kind::String, {}};
        while (!m_input.empty()) {
            const char c = m_input.front();
            m_input.remove_prefix(1);
            if (c == '\\') {
                if (m_input.empty() || (m_input.front() != '"' && m_input.front() != '\\'))
                    return std::nullopt;
                string.text += m_input.front();
                m_input.remove_prefix(1);
            } else if (c == '"') {
                return string;
            } else if (static_cast<unsigned char>(c) < 0x20
                || static_cast<unsigned char>(c) >= 0x7F) {
                return std::nullopt;
            } else {
                string.text += c;
            }
        }
        return std::nullopt;
    }

    // BareItem has checked the first character, which follows a stricter rule than the rest, so
    // the scan starts at the second.
    std::optional<StructuredMember> Token()
    {
        std::size_t length = 1;
        while (length < m_input.size()
            && (IsTokenCharacter(m_input[length]) || m_input[length] == ':'
                || m_input[length] == '/'))
            ++length;
        StructuredMember token {
            StructuredMember::Kind::Token, std::string(m_input.substr(0, length))};
        m_input.remove_prefix(length);
        return token;
    }

    std::optional<StructuredMember> ByteSequence()
    {
        m_input.remove_prefix(1);
        const std::size_t end = m_input.find(':');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view content = m_input.substr(0, end);
        m_input.remove_prefix(end + 1);
        // The alphabet is checked before decoding, so a blank inside the colons fails whatever the
        // decoder would accept.
        for (const char c : content) {
            if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '/' && c != '=')
                return std::nullopt;
        }
        std::optional<std::string> bytes = DecodeBase64(content);
        if (!bytes)
            return std::nullopt;
        return StructuredMember {StructuredMember::Kind::ByteSequence, std::move(*bytes)};
    }

    // Takes "?1" and "?0" only, and keeps the digit as the text.
    std::optional<StructuredMember> Boolean()
    {
        m_input.remove_prefix(1);
        if (Peek('1') || Peek('0')) {
            StructuredMember boolean {
                StructuredMember::Kind::Boolean, std::string(1, m_input.front())};
            m_input.remove_prefix(1);
            return boolean;
        }
        return std::nullopt;
    }

    // Only a view: the text must outlive the parser. The members own copies, so the result doesn't
    // depend on it.
    std::string_view m_input;
};

} // namespace

std::optional<StructuredDictionary> ParseStructuredDictionary(std::string_view value)
{
    // Leading spaces go before parsing and trailing ones after it (section 4.2).
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    return Parser(value).Dictionary();
}
