#include "browser/host/JsonValue.h"

#include <cstdint>
#include <cstdlib>

namespace {

class JsonReader
{
public:
    explicit JsonReader(std::string_view text)
        : m_text(text)
    { }

    std::optional<JsonValue> ReadWhole()
    {
        std::optional<JsonValue> value = ReadValue(0);
        SkipBlanks();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void SkipBlanks()
    {
        while (m_at < m_text.size()
            && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'
                || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool Take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool TakeWord(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    std::optional<JsonValue> ReadValue(std::size_t depth)
    {
        SkipBlanks();
        if (m_at >= m_text.size())
            return std::nullopt;
        const char c = m_text[m_at];
        if (c == '{' || c == '[') {
            if (depth >= kJsonDepthLimit)
                return std::nullopt;
            return c == '{' ? ReadObject(depth + 1) : ReadArray(depth + 1);
        }
        if (c == '"') {
            std::optional<std::string> text = ReadString();
            if (!text)
                return std::nullopt;
            return JsonValue {std::move(*text)};
        }
        if (TakeWord("true"))
            return JsonValue {true};
        if (TakeWord("false"))
            return JsonValue {false};
        if (TakeWord("null"))
            return JsonValue {nullptr};
        return ReadNumber();
    }

    std::optional<JsonValue> ReadObject(std::size_t depth)
    {
        ++m_at; // {
        JsonValue::Object object;
        SkipBlanks();
        if (Take('}'))
            return JsonValue {std::move(object)};
        for (;;) {
            SkipBlanks();
            std::optional<std::string> name = ReadString();
            SkipBlanks();
            if (!name || !Take(':'))
                return std::nullopt;
            std::optional<JsonValue> member = ReadValue(depth);
            if (!member)
                return std::nullopt;
            object.insert_or_assign(std::move(*name), std::move(*member));
            SkipBlanks();
            if (Take('}'))
                return JsonValue {std::move(object)};
            if (!Take(','))
                return std::nullopt;
        }
    }

    std::optional<JsonValue> ReadArray(std::size_t depth)
    {
        ++m_at; // [
        JsonValue::Array array;
        SkipBlanks();
        if (Take(']'))
            return JsonValue {std::move(array)};
        for (;;) {
            std::optional<JsonValue> item = ReadValue(depth);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
            SkipBlanks();
            if (Take(']'))
                return JsonValue {std::move(array)};
            if (!Take(','))
                return std::nullopt;
        }
    }

    std::optional<std::uint32_t> ReadHex4()
    {
        if (m_text.size() - m_at < 4)
            return std::nullopt;
        std::uint32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return unit;
    }

    static void AppendUtf8(std::string &text, std::uint32_t codePoint)
    {
        const auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
        if (codePoint < 0x80) {
            text += byte(codePoint);
        } else if (codePoint < 0x800) {
            text += byte(0xC0 | (codePoint >> 6));
            text += byte(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            text += byte(0xE0 | (codePoint >> 12));
            text += byte(0x80 | ((codePoint >> 6) & 0x3F));
            text += byte(0x80 | (codePoint & 0x3F));
        } else {
            text += byte(0xF0 | (codePoint >> 18));
            text += byte(0x80 | ((codePoint >> 12) & 0x3F));
            text += byte(0x80 | ((codePoint >> 6) & 0x3F));
            text += byte(0x80 | (codePoint & 0x3F));
        }
    }

    bool ReadEscape(std::string &text)
    {
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            text += c;
            return true;
        case 'b':
            text += '\b';
            return true;
        case 'f':
            text += '\f';
            return true;
        case 'n':
            text += '\n';
            return true;
        case 'r':
            text += '\r';
            return true;
        case 't':
            text += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::optional<std::uint32_t> unit = ReadHex4();
        if (!unit || *unit == 0 || (*unit >= 0xDC00 && *unit <= 0xDFFF))
            return false;
        std::uint32_t codePoint = *unit;
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (!TakeWord("\\u"))
                return false;
            const std::optional<std::uint32_t> low = ReadHex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return false;
            codePoint = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        }
        AppendUtf8(text, codePoint);
        return true;
    }

    std::optional<std::string> ReadString()
    {
        if (!Take('"'))
            return std::nullopt;
        std::string text;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return text;
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\')
                text += c;
            else if (!ReadEscape(text))
                return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<JsonValue> ReadNumber()
    {
        const std::size_t start = m_at;
        const auto digits = [this] {
            const std::size_t from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at - from;
        };
        Take('-');
        if (Take('0')) {
            // no leading zeros
        } else if (digits() == 0) {
            return std::nullopt;
        }
        if (Take('.') && digits() == 0)
            return std::nullopt;
        if (Take('e') || Take('E')) {
            if (!Take('+'))
                Take('-');
            if (digits() == 0)
                return std::nullopt;
        }
        const std::string number(m_text.substr(start, m_at - start));
        return JsonValue {std::strtod(number.c_str(), nullptr)};
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

const JsonValue *JsonValue::Member(std::string_view name) const
{
    const Object *object = AsObject();
    if (!object)
        return nullptr;
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &found->second;
}

std::optional<JsonValue> ParseJson(std::string_view text)
{
    return JsonReader(text).ReadWhole();
}

std::string JsonQuoted(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}
