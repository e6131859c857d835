#pragma once

#include "schedule/DownloadList.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The terminal program's several addresses: checked before the first starts, and summed up at
// the end.

// The first of `addresses` that the address check refuses, as the program says it
// ("ftps://x/y.zip: Protocol is not supported.", the address shown with its control characters
// escaped); empty when it takes them all.
std::string FirstRefusal(const std::vector<std::string> &addresses);

// The same for the checksums typed for them, each at its address's place (empty for none):
// "http://x/y.zip: Checksum has 63 hex digits; sha256 needs 64."
std::string FirstChecksumRefusal(
    const std::vector<std::string> &addresses, const std::vector<std::string> &checksums);

// Remembers, for each address, the message of its last failed attempt, from the report lines
// "<file> from <host>: <message>" of the job that holds the address. Safe from any thread.
class FailureMessages
{
public:
    void Note(const std::string &address, const std::string &fileName, const std::string &host,
        const std::string &line);
    std::string Of(const std::string &address) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_messages;
};

// One line of the summary: how the entry ended, and the file it wrote or why it failed.
std::string SummaryLine(const ListEntry &entry, const std::string &failure);
