#pragma once

#include "transfer/DownloadFile.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/net/SocketWaits.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ByteStream;
class CNimbDoc;
class ProgressReport;

// What a branch of the worker hands back: the transfer is over (complete, or cut short because
// the job was cancelled), and the worker ends the attempt; or the attempt has ended inside the
// branch, through EndAttempt (Attempt::Fail or Attempt::EndCancelled).
enum class BranchEnd {
    TransferOver,
    AttemptEnded,
};

// One download attempt as its branches see it: the job, the report, the socket waits, and the
// download file. Whatever way the attempt ends, the file is closed when the Attempt goes; only
// Complete gives it its final name. Worker thread only.
class Attempt
{
public:
    static constexpr std::size_t kChunkSize = 1024;

    Attempt(CNimbDoc &job, ProgressReport &report, WorkerEnvironment &environment);
    ~Attempt();

    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    CNimbDoc &Job() { return m_job; }
    SocketWaits &Waits() { return m_waits; }
    const WorkerTimings &Timings() const { return m_environment.timings; }
    const NetworkServices &Network() const { return m_environment.network; }
    const SettingsStore &Settings() const { return m_environment.settings; }

    // Adds a line of the attempt's own to the report.
    void AddReportLine(const std::string &line);

    // Opens the part file of the download in the Desktop folder (DownloadFile). The part file
    // the job's last attempt left is opened again if it is still as it was left: with
    // `mayResume` taken up where it stopped, otherwise emptied. Any other download starts afresh
    // in a new part file.
    bool CreateDownloadFile(bool mayResume);
    DownloadFile &File() { return m_file; }
    // Writes one block; false when the write failed.
    bool WriteBlock(const void *data, std::size_t size);
    // Closes the download file if it is open, leaving its part file, and keeps the part file's
    // mark in the job for the next attempt. False when its last bytes could not be written.
    bool CloseDownloadFile();
    // The transfer is complete: brings the file to the disk under its final name and keeps that
    // name in the job. True at once when no file was opened. On false the attempt has failed.
    bool Complete();
    // Adds the line that says this attempt goes on from `offset` bytes, and counts those bytes
    // as received.
    void ReportResume(std::uint64_t offset);

    // Reports a failure and ends the attempt: the file closed and its part file's mark kept,
    // then the line, then EndAttempt (Final or Retryable). The file comes first: the next
    // attempt may start as soon as the failure mark is seen, and must find the part file free.
    // The caller closes its sockets on the way out.
    BranchEnd Fail(const std::string &message, bool final);
    // Ends the attempt because a cancel request broke off a socket call: the file closed, no
    // line, EndAttempt with no flag (Silent).
    BranchEnd EndCancelled();

    // No limit to what ReceiveToFile takes.
    static constexpr std::uint64_t kNoLimit = UINT64_MAX;

    // The data phase: reads until the stream ends, `limit` bytes have arrived or the job is
    // cancelled, writing every chunk. `received` counts what this loop wrote. On a cancelled job
    // closes the file, zeroes the byte count and hangs up a line the program dialled; otherwise
    // the file stays open for Complete, once the branch has seen the transfer end well.
    BranchEnd ReceiveToFile(ByteStream &stream, const std::string &receiveError,
        std::uint64_t &received, std::uint64_t limit = kNoLimit);
    // Adds `count` to the job's byte count.
    void CountBytes(std::size_t count);
    // After a data phase that ended on a cancelled job.
    void FinishCancelledDataPhase();

private:
    // The file has been closed or brought to its final name: it is no longer the one the
    // attempt writes, and what it left (a part file's mark, or none) is kept for the job's next
    // attempt, unless the job was cancelled.
    void LetGoOfFile();

    CNimbDoc &m_job;
    ProgressReport &m_report;
    WorkerEnvironment &m_environment;
    SocketWaits m_waits;
    DownloadFile m_file; // this attempt's download file
};
