/*
 * Seals setting values with libsodium's secret box under a per-user key, and opens them again.
 * Protect takes one key, from the keyring, the key file or newly made, and stores the prefix and
 * the base64 of nonce and box. Unprotect reverses that, trying the keys it can find until one
 * fits. Calls into libsodium go through a table of pointers that is null throughout if loading
 * failed, so both call InitSodium before they ask for a key.
 */
#include "settings/DataProtector.h"

#include "settings/UserFolders.h"
#include "system/Files.h"
#include "system/SharedLibrary.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libsodium, loaded when a value is first sealed or a sealed value first opened rather than with
// the program: a run that never touches a protected value (every download over a direct
// connection) need not carry it. Without it no value can be sealed or opened.
struct SodiumLibrary
{
    decltype(&sodium_init) init = nullptr;
    decltype(&sodium_bin2base64) toBase64 = nullptr;
    decltype(&sodium_base642bin) fromBase64 = nullptr;
    decltype(&sodium_memzero) memzero = nullptr;
    decltype(&randombytes_buf) random = nullptr;
    decltype(&crypto_secretbox_easy) seal = nullptr;
    decltype(&crypto_secretbox_open_easy) open = nullptr;
};

// Loaded once, and kept for the life of the process.
const SodiumLibrary &Sodium()
{
    static const SodiumLibrary loaded = [] {
        SodiumLibrary sodium;
        const SharedLibrary library("libsodium.so.23");
        if (!library.Loaded())
            return sodium;
        library.Find("sodium_init", sodium.init);
        library.Find("sodium_bin2base64", sodium.toBase64);
        library.Find("sodium_base642bin", sodium.fromBase64);
        library.Find("sodium_memzero", sodium.memzero);
        library.Find("randombytes_buf", sodium.random);
        library.Find("crypto_secretbox_easy", sodium.seal);
        library.Find("crypto_secretbox_open_easy", sodium.open);
        const bool complete = sodium.init && sodium.toBase64 && sodium.fromBase64 && sodium.memzero
            && sodium.random && sodium.seal && sodium.open;
        // One missing function empties the whole table, so a non-null init vouches for all the
        // other pointers. sodium_init returns 1 when already initialised, so only a negative
        // result is a failure.
        if (!complete || sodium.init() < 0)
            return SodiumLibrary();
        return sodium;
    }();
    return loaded;
}

bool InitSodium()
{
    return Sodium().init != nullptr;
}

constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

std::string ToBase64(const unsigned char *data, std::size_t size)
{
    // The length macro counts the terminating zero: a 32-byte key takes 45, of which 44 characters
    // remain.
    std::string text(sodium_base64_ENCODED_LEN(size, kBase64Variant), '\0');
    Sodium().toBase64(text.data(), text.size(), data, size, kBase64Variant);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text)
{
    if (text.empty())
        return std::vector<unsigned char>();
    std::vector<unsigned char> bytes(text.size());
    std::size_t length = 0;
    // With no end pointer given, libsodium fails on text it can't decode to its very end, so
    // trailing junk is refused.
    if (Sodium().fromBase64(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
            nullptr, kBase64Variant)
        != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

} // namespace

DataProtector::DataProtector()
    : DataProtector(DefaultKeyFilePath(), Keyring())
{ }

DataProtector::DataProtector(std::string keyFilePath, Keyring keyring)
    : m_strKeyFilePath(std::move(keyFilePath))
    , m_keyring(keyring)
{ }

std::string DataProtector::DefaultKeyFilePath()
{
    return DataFolder(SystemFolderRules()) + "/Dawnfetch/settings.key";
}

bool DataProtector::IsProtected(std::string_view stored)
{
    return stored.starts_with(kProtectedPrefix);
}

std::optional<std::string> DataProtector::Protect(std::string_view clear) const
{
    // Nothing to keep secret: no key is made, and the keyring is left alone.
    if (clear.empty())
        return std::string();
    if (!InitSodium())
        return std::nullopt;
    std::optional<Key> key = KeyForWriting();
    if (!key)
        return std::nullopt;

    // Nonce first, then the box, which is the text plus its authentication tag: 5 bytes of text
    // make 24 + 16 + 5 = 45 bytes, stored as 60 characters after the prefix.
    std::vector<unsigned char> sealed(
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    unsigned char *nonce = sealed.data();
    // A nonce must not repeat under one key; 24 random bytes make that practically impossible and
    // need no counter kept.
    Sodium().random(nonce, crypto_secretbox_NONCEBYTES);
    Sodium().seal(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(clear.data()), clear.size(), nonce, key->data());
    Sodium().memzero(key->data(), key->size());
    return std::string(kProtectedPrefix) + ToBase64(sealed.data(), sealed.size());
}

std::string DataProtector::Unprotect(std::string_view stored) const
{
    if (!IsProtected(stored))
        return std::string(stored);
    if (!InitSodium())
        return {};
    const auto sealed = FromBase64(stored.substr(kProtectedPrefix.size()));
    // Anything shorter has no room for nonce and tag, and the subtractions below would wrap
    // around.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};

    const unsigned char *nonce = sealed->data();
    const unsigned char *box = nonce + crypto_secretbox_NONCEBYTES;
    const std::size_t boxSize = sealed->size() - crypto_secretbox_NONCEBYTES;
    std::string clear(boxSize - crypto_secretbox_MACBYTES, '\0');
    // The tag tells whether a key fits: a wrong key or altered text fails to open, and the next
    // key is tried.
    for (Key &key : KeysForReading()) {
        const bool opened = Sodium().open(reinterpret_cast<unsigned char *>(clear.data()), box,
                                boxSize, nonce, key.data())
            == 0;
        Sodium().memzero(key.data(), key.size());
        if (opened)
            return clear;
    }
    return {};
}

// Gathers both keys, keyring first, because a value may have been sealed with either, depending on
// whether the keyring answered at the time.
std::vector<DataProtector::Key> DataProtector::KeysForReading() const
{
    std::vector<Key> keys;
    const Keyring::Lookup lookup = m_keyring.LookupSecret();
    if (lookup.secret) {
        const auto bytes = FromBase64(*lookup.secret);
        if (bytes && bytes->size() == kKeySize) {
            Key key;
            std::copy(bytes->begin(), bytes->end(), key.begin());
            keys.push_back(key);
        }
    }
    if (std::optional<Key> fileKey = ReadKeyFile())
        keys.push_back(*fileKey);
    return keys;
}

// Prefers a key that exists to a new one, in the order keyring, key file, new keyring secret, new
// key file.
std::optional<DataProtector::Key> DataProtector::KeyForWriting() const
{
    const Keyring::Lookup lookup = m_keyring.LookupSecret();
    if (lookup.secret) {
        const auto bytes = FromBase64(*lookup.secret);
        if (bytes && bytes->size() == kKeySize) {
            Key key;
            std::copy(bytes->begin(), bytes->end(), key.begin());
            return key;
        }
    }
    // A key file made while no keyring answered stays in use, so values sealed with it stay
    // readable.
    if (std::optional<Key> fileKey = ReadKeyFile())
        return fileKey;
    // Only a keyring that answered and holds nothing gets a new key. A secret of the wrong size is
    // left as it is, and the key file serves instead.
    if (lookup.answered && !lookup.secret) {
        Key key;
        Sodium().random(key.data(), key.size());
        if (m_keyring.StoreSecret(ToBase64(key.data(), key.size())))
            return key;
    }
    return CreateKeyFile();
}

std::optional<DataProtector::Key> DataProtector::ReadKeyFile() const
{
    const int fd = ::open(m_strKeyFilePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Key key;
    struct stat info
    {
    };
    // Exactly 32 bytes in a regular file count as a key; a short read is refused like a wrong
    // size.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size == static_cast<off_t>(kKeySize)
        && ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(kKeySize);
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return key;
}

std::optional<DataProtector::Key> DataProtector::CreateKeyFile() const
{
    const std::size_t slash = m_strKeyFilePath.find_last_of('/');
    if (slash == std::string::npos || !MakeFolders(m_strKeyFilePath.substr(0, slash), 0700))
        return std::nullopt;

    // Written under a private temporary name and linked into place, so that no other process
    // ever sees a half-written key and two first uses agree on one key.
    std::string temporary = m_strKeyFilePath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::nullopt;
    Key key;
    Sodium().random(key.data(), key.size());
    // Synced before it gets its final name, so that a crash doesn't leave that name on an
    // incomplete key.
    const bool written = ::fchmod(fd, 0600) == 0
        && WriteAll(fd, std::string_view(reinterpret_cast<const char *>(key.data()), key.size()))
        && ::fsync(fd) == 0;
    ::close(fd);
    // Unlike rename, link fails when the name exists, so a key already in use is never replaced.
    const bool linked = written && ::link(temporary.c_str(), m_strKeyFilePath.c_str()) == 0;
    // Kept now, since unlink may change errno.
    const int linkError = linked ? 0 : errno;
    ::unlink(temporary.c_str());
    Sodium().memzero(key.data(), key.size());
    if (!written)
        return std::nullopt;
    if (!linked && linkError != EEXIST)
        return std::nullopt;
    // Read back rather than returned from memory: when another process linked first, its key is
    // the one to use.
    return ReadKeyFile();
}
