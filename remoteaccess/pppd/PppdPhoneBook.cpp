#include "remoteaccess/pppd/PppdPhoneBook.h"

#include "remoteaccess/RemoteAccess.h"
#include "remoteaccess/pppd/PppdErrors.h"
#include "remoteaccess/pppd/PppdOptionWords.h"
#include "system/Files.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

bool IsPlainFileName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The value of the last `option value` pair in an entry's words, or empty.
std::string LastOptionValue(const std::vector<PppdOptionWord> &words, const std::string &option)
{
    std::string value;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i].text == option) {
            value = words[i + 1].text;
            ++i;
        }
    }
    return value;
}

// The secret on the line of `client` (and of `server`, when the entry names one) in a secrets
// file; nothing when the file has no such line or can't be read.
std::optional<std::string> FindSecret(
    const std::string &secretsPath, const std::string &client, const std::string &server)
{
    std::string text;
    if (client.empty() || ReadWholeFile(secretsPath, text) != FileRead::Read)
        return std::nullopt;
    const std::vector<PppdOptionWord> words = SplitPppdOptionWords(text);
    // Each line: client, server, secret, then the addresses the client may use.
    for (std::size_t first = 0; first < words.size();) {
        std::size_t end = first + 1;
        while (end < words.size() && !words[end].startsLine)
            ++end;
        if (end - first >= 3 && words[first].text == client
            && (server.empty() || words[first + 1].text == server
                || words[first + 1].text == "*")) {
            // "@file" keeps the secret in another file, which pppd reads itself; it is not
            // taken for the password.
            const std::string &secret = words[first + 2].text;
            return secret.starts_with('@') ? std::string() : secret;
        }
        first = end;
    }
    return std::nullopt;
}

} // namespace

PppdPhoneBook::PppdPhoneBook(std::string peersDir, std::string papSecrets, std::string chapSecrets)
    : m_strPeersDir(std::move(peersDir))
    , m_strPapSecrets(std::move(papSecrets))
    , m_strChapSecrets(std::move(chapSecrets))
{ }

std::vector<std::string> PppdPhoneBook::EntryNames() const
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(m_strPeersDir, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    // std::string compares its characters as unsigned bytes.
    std::sort(names.begin(), names.end());
    return names;
}

bool PppdPhoneBook::HasEntry(const std::string &name) const
{
    if (!IsPlainFileName(name))
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(m_strPeersDir) / name, error);
}

std::uint32_t PppdPhoneBook::ReadEntry(const std::string &name, Entry &entry) const
{
    entry = {};
    if (!HasEntry(name))
        return kPppdErrorNoSuchEntry;
    std::string text;
    if (ReadWholeFile((std::filesystem::path(m_strPeersDir) / name).string(), text)
        != FileRead::Read)
        return kPppdErrorEntryUnreadable;
    const std::vector<PppdOptionWord> words = SplitPppdOptionWords(text);
    entry.userName = LastOptionValue(words, "user");
    const std::string server = LastOptionValue(words, "remotename");
    std::optional<std::string> secret = FindSecret(m_strPapSecrets, entry.userName, server);
    if (!secret)
        secret = FindSecret(m_strChapSecrets, entry.userName, server);
    if (secret)
        entry.password = *secret;
    return kRasSuccess;
}
