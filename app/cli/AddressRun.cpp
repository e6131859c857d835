#include "app/cli/AddressRun.h"

#include "digest/Checksum.h"
#include "digest/ChecksumVerdict.h"
#include "job/DownloadAddress.h"
#include "text/NetworkText.h"

std::string FirstRefusal(const std::vector<std::string> &addresses)
{
    for (const std::string &address : addresses) {
        const AddressParseResult parsed = ParseDownloadAddress(address);
        if (!parsed.accepted)
            return EscapeControlCharacters(address) + ": " + parsed.rejection;
    }
    return {};
}

std::string FirstChecksumRefusal(
    const std::vector<std::string> &addresses, const std::vector<std::string> &checksums)
{
    for (std::size_t index = 0; index < checksums.size() && index < addresses.size(); ++index) {
        const ChecksumParseResult parsed = ParseChecksum(checksums[index]);
        if (!parsed.accepted)
            return EscapeControlCharacters(addresses[index]) + ": " + parsed.rejection;
    }
    return {};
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
                + VerifiedNote(*entry.verifiedBy);
        return "Downloaded " + entry.savedName + " from " + entry.address;
    case EntryState::Failed:
        return "Failed " + entry.address + (failure.empty() ? std::string() : ": " + failure);
    case EntryState::Cancelled:
        return "Canceled " + entry.address;
    case EntryState::Waiting:
    case EntryState::Loaded:
        break;
    }
    return "Not started " + entry.address;
}
