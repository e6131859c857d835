#include "addressbook/CSavedURLStore.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "transfer/auth/AddressUserinfo.h"

CSavedURLStore::CSavedURLStore(SettingsStore &store)
    : m_section(store)
{
    m_section.m_strSection = SettingsKeys::kSectionSavedURLs;
}

// One switch serves both Slots overloads: Store is deduced as const or not, and the returned
// pointer follows it.
template<typename Store> auto *CSavedURLStore::SlotsOf(Store &store, int kind)
{
    using Slots = decltype(&store.m_strBinURL);
    switch (kind) {
    case kListNew:
        return &store.m_strBinURL;
    case kListFailed:
        return &store.m_strFailedURL;
    case kListCancelled:
        return &store.m_strCancelURL;
    default:
        // A bare nullptr would not do here: auto * needs the same pointer type from every return.
        return Slots {nullptr};
    }
}

std::array<std::string, kMaxSavedURLs> *CSavedURLStore::Slots(int kind)
{
    return SlotsOf(*this, kind);
}

const std::array<std::string, kMaxSavedURLs> *CSavedURLStore::Slots(int kind) const
{
    return SlotsOf(*this, kind);
}

const char *CSavedURLStore::KeyFamily(int kind)
{
    switch (kind) {
    case kListNew:
        return "BinURL";
    case kListFailed:
        return "FailedURL";
    case kListCancelled:
        return "CancelURL";
    default:
        return nullptr;
    }
}

std::string CSavedURLStore::KeyName(int kind, int index)
{
    // KeyFamily gives null for an unknown kind, which must not reach this addition, so callers
    // check the kind first. Kind 1 with index 3 gives "FailedURL3".
    return KeyFamily(kind) + std::to_string(index);
}

bool CSavedURLStore::SetURL(const std::string &url, int index, int kind)
{
    auto *slots = Slots(kind);
    if (!slots || index < 0 || index >= kMaxSavedURLs)
        return false;
    (*slots)[static_cast<std::size_t>(index)] = WithoutUserPart(url);
    return true;
}

std::string CSavedURLStore::GetURL(int index, int kind) const
{
    const auto *slots = Slots(kind);
    if (!slots || index < 0 || index >= kMaxSavedURLs)
        return {};
    return (*slots)[static_cast<std::size_t>(index)];
}

bool CSavedURLStore::LoadList(int kind)
{
    auto *slots = Slots(kind);
    if (!slots)
        return false;
    for (int index = 0; index < kMaxSavedURLs; ++index)
        (*slots)[static_cast<std::size_t>(index)] = m_section.ReadKey(KeyName(kind, index));
    return true;
}

bool CSavedURLStore::SaveList(int kind)
{
    auto *slots = Slots(kind);
    if (!slots)
        return false;
    for (int index = 0; index < kMaxSavedURLs; ++index) {
        if (!m_section.WriteKey(KeyName(kind, index), (*slots)[static_cast<std::size_t>(index)]))
            return false;
    }
    return true;
}

int CSavedURLStore::CountStored(int kind) const
{
    if (!KeyFamily(kind))
        return 0;
    int count = 0;
    for (int index = 0; index < kMaxSavedURLs; ++index) {
        if (!m_section.ReadKey(KeyName(kind, index)).empty())
            ++count;
    }
    return count;
}

bool CSavedURLStore::DropOldest(int kind)
{
    auto *slots = Slots(kind);
    if (!slots)
        return false;
    for (int index = 0; index + 1 < kMaxSavedURLs; ++index)
        (*slots)[static_cast<std::size_t>(index)] = m_section.ReadKey(KeyName(kind, index + 1));
    slots->back().clear();
    return true;
}

std::string WithoutUserPart(std::string_view address)
{
    return SplitUserinfo(address).address;
}

namespace {

// A list edited by hand may have a free slot below an address; closes it up, so that a new
// address goes to the end and overwrites nothing. Returns the number of addresses.
int CloseUpList(CSavedURLStore &store, int kind)
{
    int next = 0;
    for (int index = 0; index < kMaxSavedURLs; ++index) {
        std::string url = store.GetURL(index, kind);
        // `next` cannot pass `index`, so an address lands only on a slot already read. The slots
        // a, empty, b become a, b, b with `next` at 2, and the loop below clears the second b.
        if (!url.empty())
            store.SetURL(url, next++, kind);
    }
    const int count = next;
    while (next < kMaxSavedURLs)
        store.SetURL({}, next++, kind);
    return count;
}

} // namespace

bool AppendURL(SettingsStore &settings, int kind, const std::string &address)
{
    // Read, counted and written back whole by one program at a time.
    const std::unique_ptr<SettingsStoreLock> lock =
        settings.LockSection(SettingsKeys::kSectionSavedURLs);
    if (!lock)
        return false;
    CSavedURLStore store(settings);
    if (!store.LoadList(kind))
        return false;
    const int stored = store.CountStored(kind);
    if (stored >= kMaxSavedURLs)
        store.DropOldest(kind);
    else
        CloseUpList(store, kind);
    if (!store.SaveList(kind))
        return false;
    // With 4 stored, the closed-up list fills slots 0 to 3 and the address takes slot 4; with 10
    // stored, DropOldest has emptied slot 9, which is 10 - 1.
    store.SetURL(address, stored < kMaxSavedURLs ? stored : stored - 1, kind);
    return store.SaveList(kind);
}

bool SaveListLocked(SettingsStore &settings, CSavedURLStore &store, int kind)
{
    const std::unique_ptr<SettingsStoreLock> lock =
        settings.LockSection(SettingsKeys::kSectionSavedURLs);
    // The lock is held until the function returns, so the whole save runs under it; without a lock
    // nothing is written.
    return lock && store.SaveList(kind);
}

AddedURLs AddURLsWithRoom(
    SettingsStore &settings, int kind, const std::vector<std::string> &addresses)
{
    AddedURLs result;
    const std::unique_ptr<SettingsStoreLock> lock =
        settings.LockSection(SettingsKeys::kSectionSavedURLs);
    CSavedURLStore store(settings);
    if (!lock || !store.LoadList(kind)) {
        result.stored = false;
        return result;
    }
    int count = CloseUpList(store, kind);
    for (const std::string &address : addresses) {
        if (count >= kMaxSavedURLs)
            break;
        store.SetURL(address, count++, kind);
        ++result.added;
    }
    // Tells of room alone, whatever the save below gives: 8 stored and 5 offered adds 2 and sets
    // `full`.
    result.full = result.added < addresses.size();
    // With nothing added the slots are discarded, and gaps that CloseUpList closed stay as they
    // are in the store.
    if (result.added > 0 && !store.SaveList(kind)) {
        result.stored = false;
        result.added = 0;
    }
    return result;
}
