#pragma once

#include <memory>
#include <string>

// Held by one caller while it reads and writes several keys as one change; released when it goes.
class SettingsStoreLock
{
public:
    virtual ~SettingsStoreLock() = default;
};

// The per-user store of text values, by section and key.
//
// An absent section or key reads as the empty text; no caller supplies a default of its own.
// Keys are exact and case-sensitive. Every read sees the latest write: nothing is cached across
// reads. Each single read or write is safe from any thread (the download worker reads the
// dial-up settings while the user-interface thread may be writing them); a change of several
// keys that must not be mixed with another's (an address list) is made under LockSection.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    virtual std::string ReadString(const std::string &section, const std::string &key) const = 0;
    // Returns whether the store accepted the write.
    virtual bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) = 0;

    // The same for a value kept under per-user data protection, so that it is never stored in
    // the clear. A value stored in the clear by an earlier version reads unchanged; a protected
    // value that can no longer be unprotected reads as the empty text.
    virtual std::string ReadProtectedString(
        const std::string &section, const std::string &key) const = 0;
    virtual bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) = 0;

    // Waits until no other holder, in this program or another one using the same store, changes
    // keys of `section` under its lock, and holds it until the result goes; nullptr when the
    // lock can't be had. A store no other program shares needs none: it holds nothing.
    virtual std::unique_ptr<SettingsStoreLock> LockSection(const std::string &section)
    {
        static_cast<void>(section);
        return std::make_unique<SettingsStoreLock>();
    }
};
