/*
 * Turns a part file's checkpoint record into text and back. Encoding writes a fixed first line and
 * then "key=value" lines, escaping text values so that a newline inside one can't end its line.
 * Decoding checks the frame first, then takes one line at a time, noting the keys it has met in a
 * bit mask, and accepts the record only if the required ones were there and the sizes agree. Any
 * malformed line rejects the whole record, so a caller never gets a half-filled one. No state is
 * kept between calls.
 */
#include "transfer/checkpoint/PartCheckpoint.h"

#include <charconv>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// Decoding wants exactly this text and then a newline, so changing it makes every record written
// before unreadable.
constexpr std::string_view kFirstLine = "Dawnfetch part checkpoint 1";

// '%' has to be escaped along with the controls, or a literal "%41" in a value would read back as
// "A". '=' may stay, since decoding splits a line at its first one, and bytes from 0x80 up pass
// unchanged.
bool NeedsEscape(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F || byte == '%';
}

// Writes the high half of the byte first: a newline (0x0A) gives 0 and 10, so "%0A".
void AppendEscaped(std::string &text, std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsEscape(byte)) {
            text += c;
            continue;
        }
        text += '%';
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
}

std::string Escape(std::string_view value)
{
    std::string text;
    text.reserve(value.size());
    AppendEscaped(text, value);
    return text;
}

// Takes upper-case digits only, the form AppendEscaped writes; "%0a" is therefore refused.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            value += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "ab%4", i is 2 and the size 4, so 4 >= 4
        // rejects it before anything is read past the end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        value += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment passes the last of the three characters.
        i += 2;
    }
    return value;
}

template<typename Number> std::optional<Number> ParseNumber(std::string_view text)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text can't be a
    // number that AddNumberLine wrote.
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The check of `end` refuses trailing characters ("12x"), and the last one refuses a value
    // that would be cut off by the cast to a narrower `Number`.
    if (error != std::errc() || end != text.data() + text.size()
        || value > static_cast<std::uint64_t>(std::numeric_limits<Number>::max()))
        return std::nullopt;
    return static_cast<Number>(value);
}

void AddTextLine(std::string &text, std::string_view key, std::string_view value)
{
    text.append(key);
    text += '=';
    AppendEscaped(text, value);
    text += '\n';
}

void AddNumberLine(std::string &text, std::string_view key, std::uint64_t value)
{
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(key);
    text += '=';
    text.append(digits, error == std::errc() ? end : digits);
    text += '\n';
}

} // namespace

std::string EscapeCheckpointValue(std::string_view value)
{
    return Escape(value);
}

std::string EncodeCheckpoint(const PartCheckpoint &record)
{
    std::string text;
    EncodeCheckpointInto(record, text);
    return text;
}

void EncodeCheckpointInto(const PartCheckpoint &record, std::string &text)
{
    // Assigning keeps the string's capacity, which is what lets a reused `text` go without
    // allocating.
    text.assign(kFirstLine);
    text += '\n';
    AddTextLine(text, "address", record.address);
    AddTextLine(text, "final-name", record.finalName);
    AddTextLine(text, "validator", record.validator);
    AddTextLine(text, "content-type", record.contentType);
    // An unknown size leaves the line out, so that it stays distinct from a known size of 0.
    if (record.wholeSize)
        AddNumberLine(text, "whole-size", *record.wholeSize);
    AddNumberLine(text, "checkpoint", record.size);
    AddNumberLine(text, "device", record.device);
    AddNumberLine(text, "inode", record.inode);
}

std::optional<PartCheckpoint> DecodeCheckpoint(std::string_view text)
{
    // The newline at the end does more than expose a cut-off record: with it, the search in the
    // loop below finds a line end every time. Without it, `end + 1` would wrap to 0 and nothing
    // would be removed from the text.
    if (text.size() > kMaxCheckpointText || !text.starts_with(kFirstLine)
        || text.substr(kFirstLine.size(), 1) != "\n" || !text.ends_with('\n'))
        return std::nullopt;
    text.remove_prefix(kFirstLine.size() + 1);

    PartCheckpoint record;
    // Each key at most once; the ones a record can't be without, all of them.
    enum Seen : unsigned {
        kAddress = 1,
        kFinalName = 2,
        kValidator = 4,
        kContentType = 8,
        kWholeSize = 16,
        kSize = 32,
        kDevice = 64,
        kInode = 128,
    };
    // The validator, content type and whole size may be missing, and then keep their empty
    // defaults.
    constexpr unsigned kRequired = kAddress | kFinalName | kSize | kDevice | kInode;
    unsigned seen = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);

        // A text value into `field`; `mayBeEmpty` for the ones a server may not have given.
        const auto textValue = [&value](std::string &field, bool mayBeEmpty) {
            auto unescaped = Unescape(value);
            if (!unescaped || (!mayBeEmpty && unescaped->empty()))
                return false;
            field = std::move(*unescaped);
            return true;
        };
        const auto number = [&value](auto &field) {
            const auto parsed = ParseNumber<std::remove_reference_t<decltype(field)>>(value);
            field = parsed.value_or(0);
            return parsed.has_value();
        };
        // Stays 0 for an unknown key, which therefore passes the duplicate test and marks nothing,
        // even when repeated.
        unsigned bit = 0;
        bool read = true;
        if (key == "address") {
            bit = kAddress;
            read = textValue(record.address, false);
        } else if (key == "final-name") {
            bit = kFinalName;
            read = textValue(record.finalName, false);
        } else if (key == "validator") {
            bit = kValidator;
            read = textValue(record.validator, true);
        } else if (key == "content-type") {
            bit = kContentType;
            read = textValue(record.contentType, true);
        } else if (key == "whole-size") {
            bit = kWholeSize;
            std::uint64_t whole = 0;
            read = number(whole);
            record.wholeSize = whole;
        } else if (key == "checkpoint") {
            bit = kSize;
            read = number(record.size);
        } else if (key == "device") {
            bit = kDevice;
            read = number(record.device);
        } else if (key == "inode") {
            bit = kInode;
            read = number(record.inode);
        }
        // A second "inode" line finds bit 128 set already and rejects the record, rather than
        // letting the later value win.
        if (!read || (seen & bit) != 0)
            return std::nullopt;
        seen |= bit;
    }
    if ((seen & kRequired) != kRequired)
        return std::nullopt;
    // A part can't hold more than the whole: 500 bytes of a 400-byte file is refused, 400 of 400
    // is accepted.
    if (record.wholeSize && record.size > *record.wholeSize)
        return std::nullopt;
    return record;
}
