#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The phone book as pppd keeps it: every file in the peers folder is an entry named after the
// file. An entry's user name is its `user` option; its stored password is the secret of that
// user in pap-secrets, else in chap-secrets, as far as the user may read those files.
class PppdPhoneBook
{
public:
    PppdPhoneBook(std::string peersDir, std::string papSecrets, std::string chapSecrets);

    // The entry names in byte order; none when the folder is missing or can't be read.
    std::vector<std::string> EntryNames() const;

    // Whether `name` is an entry: a plain file name (no '/', not "." or "..") of a file in the
    // peers folder. Nothing outside the folder is ever taken for an entry.
    bool HasEntry(const std::string &name) const;

    struct Entry
    {
        std::string userName;
        std::string password; // empty when no secret for the user could be read
    };
    // kRasSuccess and the entry, kPppdErrorNoSuchEntry or kPppdErrorEntryUnreadable.
    std::uint32_t ReadEntry(const std::string &name, Entry &entry) const;

private:
    std::string m_strPeersDir;
    std::string m_strPapSecrets;
    std::string m_strChapSecrets;
};
