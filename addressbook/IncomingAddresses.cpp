#include "addressbook/IncomingAddresses.h"

#include "text/Utf8.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 3> kSchemes {"http://", "https://", "ftp://"};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size()
        && std::equal(start.begin(), start.end(), text.begin(),
            [](char a, char b) { return Lower(a) == Lower(b); });
}

bool EndsWithNoCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size()
        && StartsWithNoCase(text.substr(text.size() - end.size()), end);
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text after the scheme's "://"; empty when `word` is no download address.
std::string_view AfterScheme(std::string_view word)
{
    for (std::string_view scheme : kSchemes) {
        if (StartsWithNoCase(word, scheme))
            return word.substr(scheme.size());
    }
    return {};
}

template<typename Each> void ForEachWord(std::string_view text, const char *separators, Each each)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // After the last separator find_first_of gives npos, which min cuts down to the text's
        // size; `at` then lies past the end and the loop stops. Two separators in a row give an
        // empty word, which is skipped.
        const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
        if (end > at)
            each(text.substr(at, end - at));
        at = end + 1;
    }
}

} // namespace

bool IsDownloadAddress(std::string_view word)
{
    const std::string_view rest = AfterScheme(word);
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    // A control character could carry a second command to a server; a blank ends a word; a
    // character that turns the text around, or bytes that are no text, make an address read as
    // another wherever it is shown.
    return std::none_of(word.begin(), word.end(),
               [](char c) {
                   const auto byte = static_cast<unsigned char>(c);
                   return byte <= 0x20 || byte == 0x7f;
               })
        && IsValidUtf8(word) && !HasDirectionalCharacter(word);
}

std::vector<std::string> AddressesInText(std::string_view text)
{
    std::vector<std::string> addresses;
    ForEachWord(text, " \t\n\r\f\v", [&](std::string_view word) {
        // An address in a sentence: "<https://a/b.zip>", "(see ftp://c/d.iso)," or "…/e.deb."
        while (!word.empty()
            && std::string_view("<([\"'").find(word.front()) != std::string_view::npos)
            word.remove_prefix(1);
        while (!word.empty()
            && std::string_view(">)]\"',.;:!?").find(word.back()) != std::string_view::npos)
            word.remove_suffix(1);
        if (IsDownloadAddress(word))
            addresses.emplace_back(word);
    });
    return addresses;
}

std::vector<std::string> AddressesInUriList(std::string_view list)
{
    std::vector<std::string> addresses;
    ForEachWord(list, "\r\n", [&](std::string_view line) {
        line = Trimmed(line);
        if (!line.empty() && line.front() != '#' && IsDownloadAddress(line))
            addresses.emplace_back(line);
    });
    return addresses;
}

std::vector<std::string> ParseExtensionList(std::string_view text)
{
    std::vector<std::string> extensions;
    ForEachWord(text, " \t\n\r\f\v,;", [&](std::string_view word) {
        while (!word.empty() && word.front() == '.')
            word.remove_prefix(1);
        if (word.empty())
            return;
        std::string extension(word);
        std::transform(extension.begin(), extension.end(), extension.begin(), Lower);
        // Compared after lower-casing, so ".ZIP, zip" gives one "zip", at the place of the first.
        if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
            extensions.push_back(std::move(extension));
    });
    // A text of nothing but separators and dots ends here too. The comparison keeps the call from
    // repeating itself without end should the default list give no words.
    if (extensions.empty() && text != kDefaultLinkExtensions)
        return ParseExtensionList(kDefaultLinkExtensions);
    return extensions;
}

bool IsCopiedDownloadLink(std::string_view text, const std::vector<std::string> &extensions)
{
    const std::string_view address = Trimmed(text);
    if (!IsDownloadAddress(address))
        return false;
    std::string_view path = AfterScheme(address);
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view fileName = path.substr(path.rfind('/') + 1);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string &extension) {
        // At least one character must stand before the dot: for "zip" the name must be longer than
        // 4, so "b.zip" passes and ".zip" does not.
        return fileName.size() > extension.size() + 1 && EndsWithNoCase(fileName, "." + extension);
    });
}
