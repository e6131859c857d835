#pragma once

#include "schedule/DownloadList.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The terminal program's several addresses: read from a file, and summed up at the end.

// Reads `path`: one address a line; blank lines and lines that begin with '#' (after blanks)
// are skipped, and blanks around an address are dropped. A line may give a checksum too
// (SplitInputLine), which goes to `checksums` at the address's place (empty for none). False,
// with `error` set, when the file can't be read.
bool ReadAddressFile(const std::string &path, std::vector<std::string> &addresses,
    std::vector<std::string> &checksums, std::string &error);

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
