#include "settings/IniFile.h"

#include <algorithm>
#include <cstdint>

namespace {

// A fixed ASCII set, so the result doesn't depend on the locale and bytes of 0x80 and up are not
// blanks.
bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// The characters at which ReadLine must decide something; it steps over all others.
bool IsSpecial(char ch)
{
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

int OctalValue(char ch)
{
    return ch >= '0' && ch <= '7' ? ch - '0' : -1;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// One code unit of an escape, as UTF-8 (a lone surrogate as the replacement character).
void AppendUtf8(std::string &out, unsigned unit)
{
    // UTF-8 has no form for a surrogate, and the two halves of a pair arrive here in separate
    // calls.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        unit = 0xFFFD;
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        // Three bytes are enough, as callers pass at most 16 bits: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// The next UTF-8 character of `text` from `at`, as a code point; a byte that begins none counts
// as itself.
unsigned NextCodePoint(std::string_view text, std::size_t &at)
{
    // The caller must make sure that `at` is inside the text; it moves on by at least one byte, so
    // loops over a key come to an end.
    const auto lead = static_cast<unsigned char>(text[at++]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned point = more == 3 ? lead & 0x07
        : more == 2            ? lead & 0x0F
        : more == 1            ? lead & 0x1F
                               : lead;
    // Stops early at the end of the text or at a byte that continues nothing. For C3 A9 the lead
    // leaves 3, and (3 << 6) | 0x29 gives 0xE9.
    while (more-- > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return point;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A byte in lower-case hexadecimal digits, without a leading zero.
std::string LowerHex(unsigned byte)
{
    static constexpr char kLower[] = "0123456789abcdef";
    std::string digits;
    if (byte >= 0x10)
        digits += kLower[byte >> 4];
    digits += kLower[byte & 0x0F];
    return digits;
}

// Finds one logical line of the file from `position`: its start, its end and the place of its
// first "=" outside quotes (npos: none). A quoted value and a backslash go on over line breaks;
// ";" at the start of a line begins a comment, elsewhere outside quotes it ends the line. False
// at the end of the text.
bool ReadLine(std::string_view data, std::size_t &position, std::size_t &lineStart,
    std::size_t &lineEnd, std::size_t &equals)
{
    const std::size_t size = data.size();
    bool inQuotes = false;
    equals = std::string_view::npos;
    lineStart = position;
    // Line breaks count as blanks, so empty lines and the break that ended the previous line are
    // passed over here.
    while (lineStart < size && IsSpace(data[lineStart]))
        ++lineStart;
    std::size_t i = lineStart;
    while (i < size) {
        char ch = data[i];
        if (!IsSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            // Only the first "=" divides key from value; later ones belong to the value. `i` has
            // already moved past it, hence the - 1.
            if (!inQuotes && equals == std::string_view::npos)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                // The line break stays outside the line, and the next call skips it as a leading
                // blank.
                --i;
                break;
            }
        } else if (ch == '\\') {
            // The character after a backslash is taken unexamined, so an escaped quote doesn't
            // open or close anything and an escaped line break doesn't end the line. A CR LF pair
            // counts as one break.
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A comment at the start is skipped with the blanks after it, and the search for a
            // line begins again behind it.
            if (i == lineStart + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsSpace(data[i]))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                // `position` stays on the ";", so the next call meets it at the start of a line
                // and skips the rest as a comment. For "a=1 ; note" this line is "a=1 " and the
                // note is dropped next time.
                --i;
                break;
            }
        }
    }
    position = i;
    lineEnd = i;
    return lineEnd > lineStart;
}

// The pieces of a value's text: one text, or a list where commas stand outside quotes.
bool UnescapedPieces(std::string_view text, std::string &current, std::vector<std::string> &list)
{
    // The result tells the caller where the text is: in `current` when false, in `list` when true.
    bool isList = false;
    bool inQuotes = false;
    bool currentQuoted = false;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    const auto chopBlanks = [&](std::size_t limit) {
        while (current.size() > limit && (current.back() == ' ' || current.back() == '\t'))
            current.pop_back();
    };
    skipBlanks();
    // Trailing blanks are chopped from `current` only down to this length. It is raised past text
    // that came from an escape: of "a\t" followed by two plain blanks, the "a" and the tab stay
    // and the blanks go.
    std::size_t chopLimit = current.size();
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\\') {
            ++i;
            if (i >= text.size()) {
                // A lone backslash at the end: the text stands as it is, blanks and all.
                if (isList)
                    list.push_back(current);
                return isList;
            }
            const char code = text[i++];
            static constexpr char kCodes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'}, {'?', '?'}, {'\'', '\''},
                {'\\', '\\'}};
            const auto known = std::find_if(std::begin(kCodes), std::end(kCodes),
                [code](const char(&pair)[2]) { return pair[0] == code; });
            if (known != std::end(kCodes)) {
                current += (*known)[1];
                // Text from an escape is never chopped as a trailing blank.
                chopLimit = current.size();
                continue;
            }
            if (code == 'x' || OctalValue(code) >= 0) {
                const bool hex = code == 'x';
                unsigned unit = hex ? 0 : static_cast<unsigned>(OctalValue(code));
                if (hex && (i >= text.size() || HexValue(text[i]) < 0)) {
                    // "\x" without a digit stands for nothing.
                    chopLimit = current.size();
                    continue;
                }
                // Takes as many digits as follow, with no upper limit, keeping the low 16 bits:
                // "\101" goes 1, 8, 65 and gives "A". Because of this, EscapedValue must escape a
                // digit that follows such an escape.
                while (i < text.size() && (hex ? HexValue(text[i]) : OctalValue(text[i])) >= 0) {
                    unit =
                        ((unit << (hex ? 4 : 3))
                            + static_cast<unsigned>(hex ? HexValue(text[i]) : OctalValue(text[i])))
                        & 0xFFFF;
                    ++i;
                }
                AppendUtf8(current, unit);
                chopLimit = current.size();
                continue;
            }
            // An escaped line break joins two lines and adds nothing to the value; CR LF or LF CR
            // goes as one.
            if (code == '\n' || code == '\r') {
                if (i < text.size() && (text[i] == '\n' || text[i] == '\r') && text[i] != code)
                    ++i;
            }
            // Any other escaped character is dropped.
            chopLimit = current.size();
            continue;
        }
        if (ch == '"') {
            ++i;
            currentQuoted = true;
            inQuotes = !inQuotes;
            // Blanks between a closing quote and what follows are not part of the value, while
            // those inside the quotes are protected by the limit.
            if (!inQuotes) {
                skipBlanks();
                chopLimit = current.size();
            }
            continue;
        }
        // A comma outside quotes ends a piece, and blanks around it are dropped unless quoted or
        // escaped: "a , b" gives "a" and "b".
        if (ch == ',' && !inQuotes) {
            if (!currentQuoted)
                chopBlanks(chopLimit);
            isList = true;
            list.push_back(current);
            current.clear();
            currentQuoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        // Copies a run of plain characters at once. Starting at i + 1 takes `ch` itself
        // unexamined, which lets a comma inside quotes through and keeps the loop moving.
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != '\\' && text[j] != '"' && text[j] != ',')
            ++j;
        current.append(text.substr(i, j - i));
        i = j;
    }
    if (!currentQuoted)
        chopBlanks(chopLimit);
    // The last piece has no comma after it, so it is added here; "a," gives "a" and an empty
    // piece.
    if (isList)
        list.push_back(current);
    return isList;
}

// What a stored text stands for, as a text: "@@x" is "@x"; "@String(x)" and "@ByteArray(x)" are
// x; the other "@Type(...)" forms hold no text.
std::string TextOfStored(const std::string &stored)
{
    if (!stored.starts_with('@'))
        return stored;
    if (stored.ends_with(')')) {
        for (std::string_view form : {"@ByteArray(", "@String("}) {
            if (stored.starts_with(form))
                return stored.substr(form.size(), stored.size() - form.size() - 1);
        }
        for (std::string_view form :
            {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point(", "@Invalid("}) {
            if (stored.starts_with(form))
                return {};
        }
    }
    // A text that merely looks like a typed form is stored with its "@" doubled, so "@@String(x)"
    // matches none of the forms above and comes back as "@String(x)".
    if (stored.starts_with("@@"))
        return stored.substr(1);
    return stored;
}

} // namespace

IniFile::IniFile(std::string text)
    : m_text(std::move(text))
{
    Parse();
}

// Rebuilds both tables from the start. Pointers that Find gave out earlier must not be used
// afterwards.
void IniFile::Parse()
{
    m_entries.clear();
    m_sections.clear();
    std::string_view data(m_text);
    // A UTF-8 byte order mark is stepped over; otherwise it would become part of the first header
    // or key.
    std::size_t position = data.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::string section;
    std::size_t lineStart = 0;
    std::size_t lineEnd = 0;
    std::size_t equals = 0;
    while (ReadLine(data, position, lineStart, lineEnd, equals)) {
        const std::string_view line = data.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with('[')) {
            // A header without "]" takes the rest of the line as its name.
            const std::size_t close = line.find(']');
            const std::string_view name = Trimmed(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) {
                return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
            });
            // "[General]" in any case holds the keys that have no section, so their paths get no
            // prefix. A section really called General is written "[%General]", and only the "%" is
            // taken off.
            if (lower == "general")
                section.clear();
            else if (lower == "%general")
                section = std::string(name.substr(1));
            else
                section = UnescapedKey(name);
            // Until a key follows, the section ends where its header does. A header that occurs
            // twice gives two records of the same name.
            m_sections.push_back({section, lineEnd, lineEnd});
            continue;
        }
        if (equals == std::string_view::npos)
            continue; // a line it can't make sense of: kept, and read as nothing
        std::string path = section.empty() ? std::string() : section + '/';
        path += UnescapedKey(Trimmed(data.substr(lineStart, equals - lineStart)));
        std::size_t valueStart = equals + 1;
        while (valueStart < lineEnd && (data[valueStart] == ' ' || data[valueStart] == '\t'))
            ++valueStart;
        // Two ends are kept. In "k = v  ; note" the value starts at 4, valueEnd is 5 and lineEnd
        // is 7: a replacement changes only the "v", so the blanks before the comment stay.
        std::size_t valueEnd = lineEnd;
        while (valueEnd > valueStart && (data[valueEnd - 1] == ' ' || data[valueEnd - 1] == '\t'))
            --valueEnd;
        m_entries.push_back({std::move(path), valueStart, valueEnd, lineEnd});
        // Keys before the first header belong to an unnamed section that starts at the top of the
        // text.
        if (m_sections.empty())
            m_sections.push_back({std::string(), 0, lineEnd});
        else
            m_sections.back().end = lineEnd;
    }
}

// Searches from the back, so of several lines with the same path the last one counts, for reading
// and for replacing alike.
const IniFile::Entry *IniFile::Find(const std::string &path) const
{
    const auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
        [&path](const Entry &entry) { return entry.path == path; });
    return found == m_entries.rend() ? nullptr : &*found;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    // Section and key become one path, so section "a" with key "b/c" is the same entry as section
    // "a/b" with key "c".
    const Entry *entry = Find(std::string(section) + '/' + std::string(key));
    if (!entry)
        return std::nullopt;
    // Reads up to lineEnd, not valueEnd: UnescapedPieces drops trailing blanks itself and knows
    // which of them are quoted or escaped.
    return UnescapedValue(
        std::string_view(m_text).substr(entry->valueStart, entry->lineEnd - entry->valueStart));
}

std::map<std::string, std::string> IniFile::ValuesBut(const std::string &except) const
{
    std::map<std::string, std::string> values;
    for (const Entry &entry : m_entries) {
        if (entry.path != except)
            values[entry.path] = UnescapedValue(std::string_view(m_text).substr(
                entry.valueStart, entry.lineEnd - entry.valueStart));
    }
    return values;
}

bool IniFile::SetValue(const std::string &section, const std::string &key, const std::string &value)
{
    const std::string text = EscapedValue(value);
    if (const Entry *entry = Find(section + '/' + key)) {
        const std::string before = m_text;
        const auto others = ValuesBut(entry->path);
        const std::string path = entry->path;
        m_text.replace(entry->valueStart, entry->valueEnd - entry->valueStart, text);
        Parse();
        if (Value(section, key) == value && ValuesBut(path) == others)
            return true;
        m_text = before;
        Parse();
        return false;
    }
    const std::string line = EscapedKey(key) + '=' + text;
    const auto found = std::find_if(m_sections.rbegin(), m_sections.rend(),
        [&section](const Section &candidate) { return candidate.name == section; });
    if (found != m_sections.rend()) {
        // After the rest of the section's last line (a comment there stays on it).
        const std::size_t lastLine = m_text.find('\n', found->end);
        const std::size_t headerLine = m_text.find('\n', found->headerEnd);
        if ((lastLine != std::string::npos
                && InsertIfItReads(lastLine + 1, line + '\n', section, key, value))
            || (lastLine == std::string::npos
                && InsertIfItReads(m_text.size(), '\n' + line + '\n', section, key, value))
            || (headerLine != std::string::npos
                && InsertIfItReads(headerLine + 1, line + '\n', section, key, value)))
            return true;
    }
    const std::string header = section == "General" ? std::string("%General") : EscapedKey(section);
    const std::string lines = '[' + header + "]\n" + line + '\n';
    const std::string separator = m_text.empty() ? "" : m_text.ends_with('\n') ? "\n" : "\n\n";
    return InsertIfItReads(m_text.size(), separator + lines, section, key, value)
        || InsertIfItReads(std::string_view(m_text).starts_with("\xEF\xBB\xBF") ? 3 : 0,
            lines + '\n', section, key, value);
}

bool IniFile::InsertIfItReads(std::size_t at, const std::string &text, const std::string &section,
    const std::string &key, const std::string &value)
{
    const std::string before = m_text;
    const std::string path = section + '/' + key;
    const auto others = ValuesBut(path);
    m_text.insert(at, text);
    Parse();
    if (Value(section, key) == value && ValuesBut(path) == others)
        return true;
    m_text = before;
    Parse();
    return false;
}

std::string IniFile::EscapedValue(std::string_view value)
{
    std::string stored;
    // A zero byte puts the whole text in the "@String(...)" form, which TextOfStored strips.
    // Otherwise a leading "@" is doubled, so that the text isn't taken for such a form.
    if (value.find('\0') != std::string_view::npos)
        stored = "@String(" + std::string(value) + ')';
    else if (value.starts_with('@'))
        stored = '@' + std::string(value);
    else
        stored = value;

    std::string text;
    bool needsQuotes = false;
    bool escapeNextIfHex = false;
    for (const char ch : stored) {
        const auto byte = static_cast<unsigned char>(ch);
        // Unquoted, a ";" would end the line in ReadLine and a "," would turn the value into a
        // list.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A hex digit right after a numeric escape would be read as part of it. Byte 1 followed by
        // "a" is therefore written "\x1\x61". The flag stays set, as this too is a numeric escape.
        if (escapeNextIfHex && HexValue(ch) >= 0) {
            text += "\\x" + LowerHex(byte);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case '\0':
            text += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a':
            text += "\\a";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\v':
            text += "\\v";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            // Compared as an unsigned byte, so the bytes of UTF-8 characters are copied as they
            // are and only control characters are escaped.
            if (byte <= 0x1F) {
                text += "\\x" + LowerHex(byte);
                escapeNextIfHex = true;
            } else {
                text += ch;
            }
        }
    }
    // A blank at either end would be trimmed on reading. Tabs need no test here, being already
    // written as "\t".
    if (needsQuotes || (!text.empty() && (text.front() == ' ' || text.back() == ' ')))
        text = '"' + text + '"';
    return text;
}

std::string IniFile::UnescapedValue(std::string_view text)
{
    std::string current;
    std::vector<std::string> list;
    if (!UnescapedPieces(text, current, list))
        return TextOfStored(current);
    // A list, as a value edited by hand as a,b,c reads: still one text, joined again.
    std::string joined;
    for (std::string &piece : list) {
        if (piece.starts_with('@')) {
            if (!piece.starts_with("@@"))
                return {}; // a list of other kinds of value holds no text
            piece.erase(0, 1);
        }
        // The first piece is known by its address, not by `joined` being empty, so an empty first
        // piece keeps its comma: ",b" stays ",b".
        if (&piece != &list.front())
            joined += ',';
        joined += piece;
    }
    return joined;
}

std::string IniFile::EscapedKey(std::string_view key)
{
    std::string text;
    std::size_t at = 0;
    while (at < key.size()) {
        const char ch = key[at];
        // The path separator is written as a backslash, so section "a/b" gets the header "[a\b]".
        // A real backslash goes through the "%" branch as "%5C" and can't be mistaken for it.
        if (ch == '/') {
            text += '\\';
            ++at;
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
            || ch == '_' || ch == '-' || ch == '.') {
            text += ch;
            ++at;
        } else {
            const unsigned point = NextCodePoint(key, at);
            // Two digits are enough up to 0xFF: a blank becomes "%20", and the bytes C3 A9 become
            // "%E9", the code point rather than its bytes.
            if (point <= 0xFF) {
                text += '%';
                text += kHexDigits[point >> 4];
                text += kHexDigits[point & 0x0F];
            } else {
                // The "U" announces four digits, written from the highest down: 0x20AC becomes
                // "%U20AC".
                text += "%U";
                for (int shift = 12; shift >= 0; shift -= 4)
                    text += kHexDigits[(point >> shift) & 0x0F];
            }
        }
    }
    return text;
}

std::string IniFile::UnescapedKey(std::string_view text)
{
    std::string key;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '\\') {
            key += '/';
            ++i;
            continue;
        }
        // A "%" as the last character stands for itself; this test also keeps text[first] below
        // inside the text.
        if (ch != '%' || i + 1 == text.size()) {
            key += ch;
            ++i;
            continue;
        }
        std::size_t first = i + 1;
        std::size_t digits = 2;
        if (text[first] == 'U') {
            ++first;
            digits = 4;
        }
        unsigned unit = 0;
        bool ok = first + digits <= text.size();
        for (std::size_t d = 0; ok && d < digits; ++d) {
            const int value = HexValue(text[first + d]);
            // For a character that is no digit, `unit` takes a meaningless value, but the loop
            // stops and `unit` is not used.
            ok = value >= 0;
            unit = (unit << 4) + static_cast<unsigned>(value);
        }
        // A broken escape is no error: the "%" is kept and reading goes on right behind it, so
        // "%zz" stays "%zz".
        if (!ok) {
            key += '%';
            ++i;
            continue;
        }
        // The number is a code unit, not a byte, so "%E9" adds the two bytes C3 A9.
        AppendUtf8(key, unit);
        i = first + digits;
    }
    return key;
}
