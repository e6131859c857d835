#pragma once

#include "digest/DigestAlgorithm.h"
#include "schedule/JobSchedulerHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One download of the night as it ended.
struct NightDownload
{
    JobOutcome outcome = JobOutcome::Succeeded;
    std::string name; // the file's name: the one it was saved under, once done
    std::string host;
    // What the list needs to run it again: the address as entered, its checksum as typed.
    std::string address;
    std::string checksum;
    bool findChecksum = false;
    std::string path; // the saved file, once done
    std::int64_t bytes = 0; // the saved file's size, once done
    std::int64_t seconds = -1; // from its first attempt's start to its end; -1: it never started
    std::optional<DigestAlgorithm> verifiedBy;
    std::string reason; // why it failed, as its last attempt said; may be empty

    friend bool operator==(const NightDownload &, const NightDownload &) = default;
};

// What the night did, download by download, in the words of its notification and its file.
class NightSummary
{
public:
    // How many failed or canceled files the notification names; the rest are counted.
    static constexpr std::size_t kNamesShown = 3;

    void Add(NightDownload download) { m_downloads.push_back(std::move(download)); }
    const std::vector<NightDownload> &Downloads() const { return m_downloads; }
    bool Empty() const { return m_downloads.empty(); }
    bool AnyFailed() const;
    std::vector<NightDownload> Failed() const;
    // The files the night saved, in the order they were done.
    std::vector<std::string> SavedFiles() const;

    // "Overnight: 3 of 4 downloads done, 2.1 GB; 1 failed: missing.zip (Not Found)", with the
    // canceled ones after the failed ones ("; 1 canceled: big.iso").
    std::string Line() const;
    // The notification's category: "transfer.error" when a download failed,
    // "transfer.complete" otherwise.
    std::string Category() const;
    // The night's part of its day's file: when it ended, the line, and one line for each
    // download (see DownloadText).
    std::string FileText(std::int32_t endHour, std::int32_t endMinute) const;
    // "big.iso from host: done, 2.0 GB in 1 hour 12 minutes, SHA-256 verified";
    // "missing.zip from host: failed after 2 seconds: Not Found";
    // "other.zip from host: canceled after 5 minutes".
    static std::string DownloadText(const NightDownload &download);
    // "2 seconds", "5 minutes", "1 hour 12 minutes": whole seconds below a minute, else minutes.
    static std::string TakenText(std::int64_t seconds);

    // The summary as one text and back, to hold it for the next start of the program. A text
    // that is not one gives none.
    std::string Stored() const;
    static std::optional<NightSummary> FromStored(const std::string &text);

    friend bool operator==(const NightSummary &, const NightSummary &) = default;

private:
    std::vector<NightDownload> m_downloads;
};
