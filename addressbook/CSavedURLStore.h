#pragma once

#include "addressbook/CProfileSection.h"
#include "addressbook/ListKind.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class SettingsStore;

// A short-lived image of the three address lists, made for one load, write-back or append and
// then discarded: the settings store holds the only lasting copy. Each list is ten keys of the
// "SavedURLs" section, key 0 the oldest; an empty value is a free slot.
//
// Every operation works on one list; for a kind other than 0, 1 or 2 it changes nothing and
// returns false, the empty text or 0.
class CSavedURLStore
{
public:
    explicit CSavedURLStore(SettingsStore &store);
    virtual ~CSavedURLStore() = default;

    bool SetURL(const std::string &url, int index, int kind);
    std::string GetURL(int index, int kind) const;
    // Reads all ten keys into the slots.
    bool LoadList(int kind);
    // Writes all ten slots, keys 0 to 9; stops at the first write the store refuses and returns
    // false, leaving the later keys as they were.
    bool SaveList(int kind);
    // The list's keys holding an address, read afresh from the store.
    int CountStored(int kind) const;
    // Slot i := stored key i + 1 for i 0..8, slot 9 := empty. Writes nothing.
    bool DropOldest(int kind);

    std::array<std::string, kMaxSavedURLs> m_strBinURL;
    std::array<std::string, kMaxSavedURLs> m_strFailedURL;
    std::array<std::string, kMaxSavedURLs> m_strCancelURL;

private:
    template<typename Store> static auto *SlotsOf(Store &store, int kind);
    std::array<std::string, kMaxSavedURLs> *Slots(int kind);
    const std::array<std::string, kMaxSavedURLs> *Slots(int kind) const;
    static const char *KeyFamily(int kind);
    static std::string KeyName(int kind, int index);

    CProfileSection m_section;
};

// Puts `address` at the end of the list `kind`, dropping the oldest address of a full list.
// Needs no window: the tick uses it with the address book closed. The list is read and written
// under the store's lock of the "SavedURLs" section, so that two programs appending at once
// both keep their address. False when the address could not be stored: the lock could not be
// had, the store refused a write or `kind` names no list; the caller says so with
// kAddressNotSaved.
bool AppendURL(SettingsStore &store, int kind, const std::string &address);

// What became of addresses added with room: how many went in, whether some were left out
// because the list was full, and whether the store took them (when not, none went in).
struct AddedURLs
{
    std::size_t added = 0;
    bool full = false;
    bool stored = true;
};

// Puts as many of `addresses` as there is room for at the end of the list `kind`, in order, and
// drops none to make room: the rest are left out. Under the "SavedURLs" section's lock, as
// AppendURL. A list with no room is not written.
AddedURLs AddURLsWithRoom(
    SettingsStore &store, int kind, const std::vector<std::string> &addresses);

// Writes the list `kind` from the slots of `store` under the "SavedURLs" section's lock; false
// when the lock could not be had or a write was refused (see kAddressesNotSaved).
bool SaveListLocked(SettingsStore &settings, CSavedURLStore &store, int kind);

// What the window and the terminal program say when a list could not be stored.
inline constexpr const char *kAddressNotSaved = "Could not save the address in the Clipboard.";
inline constexpr const char *kAddressesNotSaved = "Could not save the addresses in the Clipboard.";
