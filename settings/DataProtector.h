#pragma once

#include "settings/Keyring.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Per-user data protection: a value is sealed with a random per-user key, so that it is never
// stored in the clear.
//
// The key lives in the desktop keyring when one answers; where none does, it lives in a key file
// that only the user can read (file 0600 in a folder 0700), created on first use. The stored text
// is kProtectedPrefix followed by base64 of nonce and sealed box.
class DataProtector
{
public:
    static constexpr std::string_view kProtectedPrefix = "protected1:";
    static constexpr std::size_t kKeySize = 32;

    // The user's own key: the keyring, else ~/.local/share/Dawnfetch/settings.key.
    DataProtector();
    DataProtector(std::string keyFilePath, Keyring keyring);

    static std::string DefaultKeyFilePath();
    const std::string &KeyFilePath() const { return m_strKeyFilePath; }

    static bool IsProtected(std::string_view stored);

    // The text to store for `clear`, or nothing when no key can be had. The empty text is
    // stored as it is, with no key.
    std::optional<std::string> Protect(std::string_view clear) const;
    // The clear text of a stored value. A value without the mark is returned unchanged; a
    // protected value that can't be unprotected (key gone, text altered) gives the empty text.
    std::string Unprotect(std::string_view stored) const;

private:
    using Key = std::array<unsigned char, kKeySize>;

    std::vector<Key> KeysForReading() const;
    std::optional<Key> KeyForWriting() const;
    std::optional<Key> ReadKeyFile() const;
    std::optional<Key> CreateKeyFile() const;

    std::string m_strKeyFilePath;
    Keyring m_keyring;
};
