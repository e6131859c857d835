#include "schedule/ListTexts.h"

#include "schedule/StartTime.h"

#include <algorithm>

namespace ListTexts {

namespace {

constexpr const char *kSaveQuestionEnd = " in the Clipboard?";

} // namespace

std::string StartedText(int hour, int minute)
{
    return "started " + StartTime::Text(hour, minute);
}

std::string SaveAddressesQuestion(const std::vector<std::string> &addresses)
{
    const std::size_t count = addresses.size();
    const std::size_t named = std::min(count, kAddressesNamed);
    std::string names;
    for (std::size_t index = 0; index < named; ++index) {
        if (index != 0)
            names += index + 1 == named && named == count ? " and " : ", ";
        names += addresses[index];
    }
    if (named < count)
        names += " and " + std::to_string(count - named) + " more";
    if (count == 1)
        return "1 download failed or was canceled: " + names
            + ". Would you like to save its address" + kSaveQuestionEnd;
    return std::to_string(count) + " downloads failed or were canceled: " + names
        + ". Would you like to save their addresses" + kSaveQuestionEnd;
}

bool IsSaveAddressesQuestion(const std::string &question)
{
    return question.find(" failed or w") != std::string::npos
        && question.ends_with(kSaveQuestionEnd);
}

std::string StayInListSentence(std::size_t count)
{
    if (count == 1)
        return "1 download stays in the list for the next start.";
    return std::to_string(count) + " downloads stay in the list for the next start.";
}

std::string ListSetAsideLine(const std::string &setAsideAs)
{
    return "The download list could not be read; it was set aside as " + setAsideAs
        + " and the list starts empty";
}

std::string ListTooLargeLine(const std::string &address)
{
    return "The download list is too large to keep another entry; " + address + " was not added";
}

std::string AddedToListLine(std::size_t count)
{
    if (count == 1)
        return "Added 1 download to the list";
    return "Added " + std::to_string(count) + " downloads to the list";
}

std::string NotAddedLine(const std::string &address, const std::string &reason)
{
    return address + " was not added to the list: " + reason;
}

std::string RemoveLeftoverQuestion(const std::string &partName, const std::string &size)
{
    return "Remove " + partName + " (" + size + "), left from an earlier download?";
}

std::string LeftoverNotRemovedMessage(const std::string &partName)
{
    return partName
        + " was not removed: a download holds it now, or it is no longer the same file.";
}

} // namespace ListTexts
