#pragma once

#include <cstddef>
#include <string>

// The texts of the download list.
namespace ListTexts {

// The start column of a row.
inline constexpr const char *kStartNow = "Now";
inline constexpr const char *kStartAfterPrevious = "after the one before";

// The one question at the end of a list in which `count` downloads failed or were cancelled.
std::string SaveAddressesQuestion(std::size_t count);
bool IsSaveAddressesQuestion(const std::string &question);

// The sentence the exit question gains while `count` downloads wait in the list.
std::string StayInListSentence(std::size_t count);

// Report lines about the list's file.
std::string ListSetAsideLine(const std::string &setAsideAs);
inline constexpr const char *kListUnreadableKept =
    "The download list could not be read and was left as it is; changes to the list will not "
    "be kept";
inline constexpr const char *kListNotSaved = "Could not save the download list";
// An address not added because the list's file would grow past what is read back.
std::string ListTooLargeLine(const std::string &address);

} // namespace ListTexts
