#pragma once

#include "SocketWaits.h"
#include "WorkerEnvironment.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ByteStream;
class CNimbDoc;
class ProgressReport;

// What a branch of the worker hands back: the transfer is over (complete, or cut short because
// the job was cancelled), or the attempt has ended inside the branch, its outcome already in the
// job's flags (or, after a cancel request, in none).
enum class BranchEnd {
    TransferOver,
    AttemptEnded,
};

// One download attempt as its branches see it: the job, the report, the socket waits, and the
// download file. Whatever way the attempt ends, the file is closed when the Attempt goes.
// Worker thread only.
class Attempt
{
public:
    static constexpr std::size_t kChunkSize = 1024;
    // The download file's stdio buffer, ours (glibc ignores the size asked for unless it is
    // given the buffer too): one write system call per 256 chunks. Larger buffers gain no
    // measurable speed, and each further KiB is a KiB more of the worker's peak memory.
    static constexpr std::size_t kFileBufferSize = 256 * 1024;

    Attempt(CNimbDoc &job, ProgressReport &report, WorkerEnvironment &environment);
    ~Attempt();

    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    CNimbDoc &Job() { return m_job; }
    SocketWaits &Waits() { return m_waits; }
    const WorkerTimings &Timings() const { return m_environment.timings; }

    // "%s from %s: %s" with the job's file name, host and `message`.
    std::string FailureLine(const std::string &message) const;
    // Adds a line of the attempt's own to the report.
    void AddReportLine(const std::string &line);

    // Creates (or truncates) the download file in the Desktop folder.
    bool CreateDownloadFile();
    // Writes one block; false when the write failed.
    bool WriteBlock(const void *data, std::size_t size);
    // Closes the download file if it is open; false when its last bytes could not be written.
    bool CloseDownloadFile();

    // Reports a failure and ends the attempt: the line, m_bNoRetry when `final`, then
    // m_bAttemptFailed; the file closed and the cancel request cleared. The caller closes its
    // sockets on the way out.
    BranchEnd Fail(const std::string &message, bool final);
    // Ends the attempt because a cancel request broke off a socket call: no line, no flag.
    BranchEnd EndCancelled();

    // No limit to what ReceiveToFile takes.
    static constexpr std::uint64_t kNoLimit = UINT64_MAX;

    // The data phase: reads until the stream ends, `limit` bytes have arrived or the job is
    // cancelled, writing every chunk. `received` counts what this loop wrote. Closes the file
    // and, on a cancelled job, zeroes the byte count and hangs up a line the program dialled.
    BranchEnd ReceiveToFile(ByteStream &stream, const std::string &receiveError,
        std::uint64_t &received, std::uint64_t limit = kNoLimit);
    // Adds `count` to the job's byte count.
    void CountBytes(std::size_t count);
    // After a data phase that ended on a cancelled job.
    void FinishCancelledDataPhase();

private:
    CNimbDoc &m_job;
    ProgressReport &m_report;
    WorkerEnvironment &m_environment;
    SocketWaits m_waits;
    std::FILE *m_pFile = nullptr; // this attempt's download file
    std::unique_ptr<char[]> m_fileBuffer;
};
