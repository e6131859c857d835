#pragma once

#include "digest/Checksum.h"
#include "job/ResumeState.h"
#include "remoteaccess/RasConnHandle.h"
#include "system/DownloadFolder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The one download job: its parsed address, start time, attempt count and limit, the proxy
// values copied when the job was accepted, the dial-up link the program opened, and the flags
// through which the worker reports how an attempt ended.
//
// Two threads share the record without a lock: the user-interface thread (accept, cancel, the
// one-second tick, the form's display) and at most one worker thread. Flags and counters are
// 32-bit atomics (the byte count a 64-bit one), each written by one side per phase. The worker
// writes m_nBytesReceived, m_bAttemptFailed, m_bNoRetry, m_hRasConn and m_bDialed and clears
// m_bRunning; the user-interface thread writes the rest. Of the strings, the worker writes the
// resume state (m_resume) and m_strSavedName, each before it marks the
// attempt failed or clears m_bRunning, and the user-interface thread reads them only after that
// mark. The other strings and the Desktop folder are written only while no attempt is under way,
// so the worker reads them freely.
//
// A final failure must reach the tick whole: the worker stores m_bNoRetry no later than
// m_bAttemptFailed, and the tick reads m_bAttemptFailed first (sequentially consistent atomics
// keep that order).
class CNimbDoc
{
public:
    CNimbDoc();
    ~CNimbDoc();

    CNimbDoc(const CNimbDoc &) = delete;
    CNimbDoc &operator=(const CNimbDoc &) = delete;

    // Stores a copy of `path` ending in '/', the separator of this platform. Returns false (and
    // stores none) when no memory could be had.
    bool SetDesktopDir(const char *path);
    // The stored folder, or nullptr.
    const char *GetDesktopDir() const { return m_pszDesktopDir.get(); }
    // The folder the job's files go to (SetDesktopDir) and the name the texts give it.
    bool SetDownloadFolder(const DownloadFolder &folder);
    // The name the download has on the Desktop: m_strSavedName once it is complete, the job's
    // own file name until then.
    const std::string &SavedFileName() const
    {
        return m_strSavedName.empty() ? m_strFileName : m_strSavedName;
    }

    std::string m_strProtocol; // "http", "https" or "ftp"
    std::string m_strHost; // without a port for http; an ftp host keeps its ":port"
    std::string m_strPath; // always begins with "/"
    std::string m_strFileName; // the local file; first %s of every "%s from %s" line
    std::string m_strAddress; // the address exactly as entered
    std::int32_t m_nPort = 0;
    // An ftp job's server, as the address parser took it from m_strHost: the host without its
    // ":port", and that port, if the host names one; if not, the server is at m_nPort.
    std::string m_ftpHost;
    std::optional<std::int32_t> m_ftpPort;
    std::atomic<std::uint32_t> m_nAttemptLimit {1};
    std::atomic<std::int32_t> m_bWaiting {0};
    std::int32_t m_nStartHour = 0; // 24-hour clock
    std::int32_t m_nStartMinute = 0;
    // 64 bits: files pass 2 GiB.
    std::atomic<std::int64_t> m_nBytesReceived {0};
    std::atomic<std::uint32_t> m_nAttempt {0};
    std::atomic<std::int32_t> m_bAttemptFailed {0};
    std::atomic<std::int32_t> m_bRunning {0};
    std::atomic<std::int32_t> m_bCancelled {0};
    std::atomic<std::int32_t> m_bNoRetry {0};
    std::atomic<std::int32_t> m_bStartNow {0};
    std::atomic<RasConnHandle> m_hRasConn {kNoRasConn};
    std::atomic<std::int32_t> m_bDialed {0};
    std::atomic<std::int32_t> m_bUseProxy {0};
    // 1 while the attempt waits for the network to come up before it connects; the worker writes
    // it.
    std::atomic<std::int32_t> m_bWaitingForNetwork {0};
    // 1 when the attempt failed because the computer slept during it (AttemptSignals.h): the next
    // attempt follows at once and spends no retry. The worker sets it before it marks the
    // attempt failed; the tick clears it.
    std::atomic<std::int32_t> m_bSlept {0};
    // The size the server announced for the attempt (a Content-Length, or the count in the FTP
    // reply to the retrieve), -1 while none is known. The worker writes it; OK clears it.
    std::atomic<std::int64_t> m_nBytesExpected {-1};
    // The wait in seconds a server's Retry-After asked for before the next attempt, -1 when none
    // did. The worker writes it before it marks the attempt failed; the tick takes it (and
    // clears it) as it reads that mark.
    std::atomic<std::int32_t> m_nRetryAfterSeconds {-1};
    // What the job's last failed or cancelled attempt left for the next one to resume. The worker
    // writes it before it marks the attempt failed (or ends, after a cancel), so the next
    // attempt, started only after that mark, finds it; OK forgets it, so a new job never
    // resumes, unless it is the same address planned again or its request brings its own.
    ResumeState m_resume;
    // Set by whichever of the worker and the tick first says, at the job's end, that its part
    // file was kept; OK clears it.
    std::atomic<std::int32_t> m_partFileReported {0};
    // The name the complete download was given on the Desktop: m_strFileName, or the next free
    // numbered name when that one was taken. The worker writes it before it clears m_bRunning;
    // OK clears it.
    std::string m_strSavedName;
    // The checksum the user typed for the file, which the download must match; none when none
    // was typed. Written by OK.
    std::optional<Checksum> m_typedChecksum;
    // The strongest algorithm the complete download's checksums matched by; none when it had
    // none to match. The worker writes it with m_strSavedName; OK clears it.
    std::optional<DigestAlgorithm> m_verifiedBy;
    // Whether the worker looks for a published sums file beside the file (SumsFileAddress.h)
    // before it asks for the file; written by OK.
    bool m_bFindChecksum = false;
    // Set by the worker when the job failed for good because its file did not match its
    // checksum, before it marks the attempt failed; OK clears it.
    std::atomic<std::int32_t> m_bChecksumMismatch {0};
    // How the texts name the download folder: "Downloads", a path; empty for the Desktop.
    // Written with the folder.
    std::string m_strFolderName;
    // The site ("https://example.org:443") whose 401 ended the last attempt for want of a login
    // that may be sent to it: the job's own, or one a redirect led to. The worker writes it
    // before it marks the attempt failed; only a job that ended so reads it.
    std::string m_strLoginAskedBy;
    std::string m_strFtpProxy;
    std::string m_strHttpProxy;
    std::string m_strFtpProxyPort;
    std::string m_strHttpProxyPort;

private:
    std::unique_ptr<char[]> m_pszDesktopDir;
};
