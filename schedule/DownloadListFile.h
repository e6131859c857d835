#pragma once

#include "schedule/DownloadList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SettingsStore;

// The download list's file, "Dawnfetch.list" in the settings folder, kept across restarts.
//
// Every save writes the whole list to a temporary file beside it, brings that to the disk and
// renames it over the list, so that a reader (or the next start, after a power cut) finds the
// old list or the new one, never a mix. Saves and loads happen under the store's lock of the
// "DownloadList" section, the same lock-file rule the saved addresses follow. A file that can't
// be read is never half-read nor thrown away: it is set aside under another name and the list
// starts empty; one that could not even be set aside is left alone, and nothing is saved over it.
// Only a regular file of at most kMostBytes is read (a symbolic link, a FIFO or a device at the
// name can't be read), and a list that would be larger is never written.
class DownloadListFile
{
public:
    struct LoadResult
    {
        DownloadList list;
        // The name an unreadable file was set aside as; empty when none was.
        std::string setAsideAs;
        // An unreadable file that could not be set aside: the list is empty and is not saved.
        bool keptUnreadable = false;
        // The part names of part records dropped because they can't be an entry's own part file:
        // not one NAME.part, or without the absolute folder it is in.
        std::vector<std::string> droppedParts;
    };

    static constexpr const char *kFileName = "Dawnfetch.list";
    static constexpr const char *kLockSection = "DownloadList";
    // The largest list file that is read, and so the largest that is written.
    static constexpr std::size_t kMostBytes = std::size_t {64} * 1024 * 1024;

    // `path` is the list's file; `settings` gives the lock.
    DownloadListFile(std::string path, SettingsStore &settings);

    const std::string &Path() const { return m_path; }

    // An absent file is an empty list.
    LoadResult Load();
    // False when the lock could not be had, the file could not be written whole, or an
    // unreadable file stands in its place.
    bool Save(const DownloadList &list);
    // Saves `list` as this program's change to the file since it last loaded or saved it: under
    // the lock the file is read again, and what another program saved meanwhile (entries it
    // added, removed, started or ended) is kept, merged with this program's changes
    // (MergeDownloadLists); `list` becomes the merged list. False, with `list` as it was, when
    // Save would fail.
    bool SaveMerged(DownloadList &list);
    // Whether the list's text is small enough to be saved and read again.
    bool Fits(const DownloadList &list) const;

    // The largest file Load reads and Save writes: kMostBytes, unless a test sets less.
    std::size_t mostBytes = kMostBytes;

private:
    std::string m_path;
    SettingsStore &m_settings;
    bool m_keptUnreadable = false;
    // The list as this object last loaded or saved it.
    DownloadList m_base;
};

// `ours` and `theirs` are two programs' changes of `base`, told apart by the entries' ids: what
// only one changed is taken from it; an entry both changed is the one whose state moved on in
// the other program (a start or an end there), else this program's; an entry this program has
// in its form stays. Entries added on either side are kept (this program's at the end, or first
// where it put one first); one removed on a side is gone unless the other moved its state on.
// This program's order of its entries is kept where it changed it. The night is this
// program's where it changed it, else theirs (a file of no entries keeps none).
DownloadList MergeDownloadLists(
    const DownloadList &base, const DownloadList &ours, const DownloadList &theirs);

// The file's text, and back; a text that is not a list in every line gives none.
std::string FormatDownloadList(const DownloadList &list);
std::optional<DownloadList> ParseDownloadList(std::string_view text);
