#include "app/cli/AddressRun.h"

#include "digest/InputLine.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

std::string Trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

bool ReadAddressFile(const std::string &path, std::vector<std::string> &addresses,
    std::vector<std::string> &checksums, std::string &error)
{
    std::ifstream file(path);
    if (!file) {
        error = "can't read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        InputLine split = SplitInputLine(trimmed);
        addresses.push_back(std::move(split.address));
        checksums.push_back(std::move(split.checksum));
    }
    if (file.bad()) {
        error = "can't read " + path;
        return false;
    }
    return true;
}

void FailureMessages::Note(const std::string &address, const std::string &fileName,
    const std::string &host, const std::string &line)
{
    const std::string prefix = fileName + " from " + host + ": ";
    if (fileName.empty() || !line.starts_with(prefix))
        return;
    const std::lock_guard lock(m_mutex);
    m_messages[address] = line.substr(prefix.size());
}

std::string FailureMessages::Of(const std::string &address) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_messages.find(address);
    return found == m_messages.end() ? std::string() : found->second;
}

std::string SummaryLine(const ListEntry &entry, const std::string &failure)
{
    switch (entry.state) {
    case EntryState::Done:
        if (entry.verifiedBy)
            return "Downloaded " + entry.savedName + " from " + entry.address + ", "
                + std::string(AlgorithmTitle(*entry.verifiedBy)) + " verified";
        return "Saved " + entry.savedName + " from " + entry.address;
    case EntryState::Failed:
        return "Failed " + entry.address + (failure.empty() ? std::string() : ": " + failure);
    case EntryState::Cancelled:
        return "Cancelled " + entry.address;
    case EntryState::Waiting:
    case EntryState::Loaded:
        break;
    }
    return "Not started " + entry.address;
}
