#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The texts of the download list.
namespace ListTexts {

// The start column of a row.
inline constexpr const char *kStartNow = "Now";
inline constexpr const char *kStartAfterPrevious = "after the one before";

// The start column of the row of an entry that has begun: "started 1:05 AM".
std::string StartedText(int hour, int minute);

// The one question at the end of a list in which downloads failed or were cancelled, naming
// their addresses: up to five, then how many more.
std::string SaveAddressesQuestion(const std::vector<std::string> &addresses);
inline constexpr std::size_t kAddressesNamed = 5;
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

// Addresses from outside (another start, a drop, a copied link) that became entries: "Added 2
// downloads to the list"; and one the list could not take, with the reason.
std::string AddedToListLine(std::size_t count);
std::string NotAddedLine(const std::string &address, const std::string &reason);

// At start-up, for a list that was held with Stop List and still has entries to run.
inline constexpr const char *kListStillStopped = "The download list is stopped; Start List goes on";

// "Remove Leftover Parts...": the question for each part file left by an earlier download, what
// is said when there is none, and when one could not be removed after all.
std::string RemoveLeftoverQuestion(const std::string &partName, const std::string &size);
inline constexpr const char *kNoLeftoverParts = "No part files are left from earlier downloads.";
std::string LeftoverNotRemovedMessage(const std::string &partName);

} // namespace ListTexts
