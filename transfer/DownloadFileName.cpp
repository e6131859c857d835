#include "transfer/DownloadFileName.h"

#include "text/Characters.h"

#include <algorithm>

namespace {

// The largest number a numbered name takes (DownloadFile::kMaxNumber).
constexpr unsigned kLongestNumber = 9999;

bool EndsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size()
        && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// Where the extension begins, or the name's size when it has none.
std::size_t ExtensionStart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()
        || name.find(' ', dot) != std::string_view::npos)
        return name.size();
    constexpr std::string_view kTar = ".tar";
    const std::string_view before = name.substr(0, dot);
    if (before.size() > kTar.size() && EndsWithIgnoringCase(before, kTar))
        return dot - kTar.size();
    return dot;
}

std::size_t LongestFormSize(const std::string &name)
{
    return PartFileName(NumberedFileName(name, kLongestNumber)).size();
}

// Where a cut at or before `at` leaves whole UTF-8 characters.
std::size_t CharacterBoundary(std::string_view text, std::size_t at)
{
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// `name` cut to its first `keep` bytes before the extension that begins at `extension`.
std::string CutBefore(const std::string &name, std::size_t extension, std::size_t keep)
{
    const std::size_t cut = CharacterBoundary(name, std::min(keep, extension));
    return name.substr(0, cut) + name.substr(extension);
}

} // namespace

std::string NumberedFileName(const std::string &name, unsigned number)
{
    if (number <= 1)
        return name;
    const std::size_t extension = ExtensionStart(name);
    return name.substr(0, extension) + " (" + std::to_string(number) + ")" + name.substr(extension);
}

std::string PartFileName(const std::string &finalName)
{
    return finalName + std::string(kPartSuffix);
}

std::string FittingFileName(const std::string &name, std::size_t nameMax)
{
    if (LongestFormSize(name) <= nameMax)
        return name;
    // What the numbered part file name adds to the name: " (9999)" and ".part".
    const std::size_t added = LongestFormSize(name) - name.size();
    std::size_t extension = ExtensionStart(name);
    // An extension that leaves no room for the name before it is cut along with the rest.
    if (name.size() - extension + added >= nameMax)
        extension = name.size();
    const std::size_t room = nameMax > added + (name.size() - extension)
        ? nameMax - added - (name.size() - extension)
        : 0;
    std::string fitting = CutBefore(name, extension, room);
    // The cut may move where the number goes (a ".tar" now before the extension, say): cut on
    // until the longest form fits.
    for (std::size_t keep = room; keep > 0 && LongestFormSize(fitting) > nameMax; --keep)
        fitting = CutBefore(name, extension, keep - 1);
    return fitting.empty() ? name : fitting;
}
