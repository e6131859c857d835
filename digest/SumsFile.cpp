/*
 * Looks up one file's checksum in the text of a sums file. The text is cut into lines, each line
 * is tried in the coreutils form and then in the BSD form, and the names that come out, unescaped
 * where needed, are compared with the wanted one. Every line is read even after a match, because a
 * later line may contradict it. Only when no line matched may a lone bare value count.
 */
#include "digest/SumsFile.h"

#include "text/Characters.h"

#include <string>
#include <vector>

namespace {

// The first non-blank character of an HTML page, or of any markup served in its place.
bool LooksLikeMarkup(std::string_view text)
{
    // A UTF-8 byte order mark would otherwise hide the "<" behind it.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text.starts_with('<');
}

// A coreutils name after its leading backslash: "\\n" is a line feed, "\\\\" a backslash.
std::optional<std::string> UnescapedName(std::string_view name)
{
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            plain += name[i];
            continue;
        }
        if (i + 1 == name.size())
            return std::nullopt;
        // Taking the escaped character here keeps it from being read again: two backslashes and an
        // "n" give a backslash and the letter n, not a line feed.
        const char next = name[++i];
        if (next == 'n')
            plain += '\n';
        else if (next == '\\')
            plain += '\\';
        else if (next == 'r')
            plain += '\r';
        else
            return std::nullopt;
    }
    return plain;
}

// The name is a copy, since unescaping may change it; the hex is a view into the sums text and is
// valid only as long as that text.
struct SumLine
{
    std::string name;
    std::string_view hex;
};

// "HEX  NAME" or "HEX *NAME", with a backslash in front when NAME is escaped.
std::optional<SumLine> CoreutilsLine(std::string_view line, std::size_t digits)
{
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    // The length test comes first so that both separator characters can be indexed, and it demands
    // a name of at least one character: for SHA-256 a line needs 67 characters or more. A longer
    // digest fails too, having a hex digit where the space should be.
    if (line.size() <= digits + 2 || !IsHexText(line.substr(0, digits)) || line[digits] != ' '
        || (line[digits + 1] != ' ' && line[digits + 1] != '*'))
        return std::nullopt;
    const std::string_view name = line.substr(digits + 2);
    if (!escaped)
        return SumLine {std::string(name), line.substr(0, digits)};
    std::optional<std::string> plain = UnescapedName(name);
    if (!plain)
        return std::nullopt;
    return SumLine {std::move(*plain), line.substr(0, digits)};
}

// "SHA256 (NAME) = HEX", the tag naming `algorithm`.
std::optional<SumLine> BsdLine(std::string_view line, DigestAlgorithm algorithm, std::size_t digits)
{
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    // The tag is made from the label, "sha256" giving "SHA256"; the title "SHA-256" has a hyphen
    // that this form lacks.
    std::string tag(AlgorithmLabel(algorithm));
    for (char &c : tag) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    const std::string open = tag + " (";
    const std::string_view close = ") = ";
    if (!line.starts_with(open) || line.size() < open.size() + close.size() + digits)
        return std::nullopt;
    // The value is measured from the end of the line, so a name may itself hold the closing text:
    // "MD5 (a) = b) = HEX" gives the name "a) = b".
    const std::string_view hex = line.substr(line.size() - digits);
    const std::size_t closeAt = line.size() - digits - close.size();
    if (!IsHexText(hex) || line.substr(closeAt, close.size()) != close || closeAt < open.size())
        return std::nullopt;
    const std::string_view name = line.substr(open.size(), closeAt - open.size());
    if (!escaped)
        return SumLine {std::string(name), hex};
    std::optional<std::string> plain = UnescapedName(name);
    if (!plain)
        return std::nullopt;
    return SumLine {std::move(*plain), hex};
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further line feed `end` is npos, and the rest of the text is the last line. A
        // text that ends in a line feed adds no empty line after it.
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

std::optional<Checksum> FindPublishedChecksum(
    std::string_view text, std::string_view fileName, DigestAlgorithm algorithm, bool singleFile)
{
    if (text.size() > kMaxSumsFileSize || LooksLikeMarkup(text))
        return std::nullopt;
    const std::size_t digits = 2 * DigestSize(algorithm);
    const std::vector<std::string_view> lines = Lines(text);
    std::optional<std::string> found;
    for (const std::string_view line : lines) {
        std::optional<SumLine> sum = CoreutilsLine(line, digits);
        if (!sum)
            sum = BsdLine(line, algorithm, digits);
        if (!sum || sum->name != fileName)
            continue;
        // Lower case makes the same value written in two letter cases agree rather than count as a
        // conflict.
        const std::string hex = LowerAscii(sum->hex);
        if (found && *found != hex)
            return std::nullopt;
        found = hex;
    }
    if (!found && singleFile) {
        std::vector<std::string_view> written;
        for (const std::string_view line : lines) {
            // For a line of blanks the search gives npos, and adding 1 wraps it to 0, which leaves
            // an empty word. Leading blanks stay and make the length test below fail.
            const std::string_view word = line.substr(0, line.find_last_not_of(" \t") + 1);
            if (!word.empty())
                written.push_back(word);
        }
        if (written.size() == 1 && written.front().size() == digits && IsHexText(written.front()))
            found = LowerAscii(written.front());
    }
    if (!found)
        return std::nullopt;
    return Checksum {algorithm, *found};
}
