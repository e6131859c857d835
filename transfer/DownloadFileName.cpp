#include "transfer/DownloadFileName.h"

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end)
{
    if (text.size() < end.size())
        return false;
    text.remove_prefix(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != end[i])
            return false;
    }
    return true;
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
