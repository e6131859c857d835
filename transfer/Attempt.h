#pragma once

#include "transfer/AttemptSleeper.h"
#include "transfer/DownloadCheck.h"
#include "transfer/DownloadFile.h"
#include "transfer/RateLimiter.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/checkpoint/CheckpointPolicy.h"
#include "transfer/checkpoint/PartCheckpoint.h"
#include "transfer/net/SocketWaits.h"
#include "transfer/net/Step.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ByteStream;
class CNimbDoc;
class LocalClock;
class ProgressReport;
class Socket;

// What a branch of the worker hands back: the transfer is over, and the worker ends the attempt
// (or, should the job have been cancelled meanwhile, EndCancelled does); or the attempt has
// ended inside the branch, through Attempt::Settle.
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

    // `signals`: what the computer's sleep asks of the attempt; an attempt of no scheduler's
    // is never asked anything.
    Attempt(CNimbDoc &job, ProgressReport &report, WorkerEnvironment &environment,
        AttemptSignals &signals = AttemptSignals::Unsignalled());
    ~Attempt();

    Attempt(const Attempt &) = delete;
    Attempt &operator=(const Attempt &) = delete;

    CNimbDoc &Job() { return m_job; }
    SocketWaits &Waits() { return m_waits; }
    const WorkerTimings &Timings() const { return m_environment.timings; }
    const NetworkServices &Network() const { return m_environment.network; }
    const SettingsStore &Settings() const { return m_environment.settings; }
    // The clock a server's dates are read against; none: the system's.
    const LocalClock *Clock() const { return m_environment.clock; }
    // The login the user gave for exactly `site`, if any.
    std::optional<Credentials> FindLogin(const SiteOrigin &site) const
    {
        return m_environment.findLogin(site);
    }

    // Adds a line of the attempt's own to the report.
    void AddReportLine(const std::string &line);

    // Opens the part file of the download in the Desktop folder (DownloadFile). The part file
    // the job's last attempt left is opened again if it is still as it was left: with
    // `mayResume` taken up where it stopped, otherwise emptied. A job without one looks for a
    // part file an earlier run of the same address left (FindOwnPart), and with `mayResume`
    // takes it up at its checkpoint. Any other download starts afresh in a new part file.
    bool CreateDownloadFile(bool mayResume);
    DownloadFile &File() { return m_file; }
    // Writes one block, taking a checkpoint when one is due (CheckpointPolicy); false when the
    // write failed, or the block differed from the bytes a resume asked for again.
    bool WriteBlock(const void *data, std::size_t size);
    // The failure of a block WriteBlock refused: a resume that found the file changed on the
    // server empties the part file and forgets what it knew of the file, so that the next
    // attempt asks for the whole file; any other is a write that failed.
    BranchEnd FailWrite();
    // The failure of CreateDownloadFile: "Could not create file", naming a folder other than
    // the Desktop.
    BranchEnd FailCreateFile();
    // Brings the part file to the disk and records what is there: at a checkpoint, before the
    // computer sleeps, and when the attempt lets go of the file.
    void TakeCheckpoint();
    // Closes the download file if it is open, leaving its part file with a checkpoint, and keeps
    // the part file's mark in the job for the next attempt. False when its last bytes could not
    // be written.
    bool CloseDownloadFile();
    // How Complete ended.
    enum class Completion {
        Renamed, // the file has its final name (or no file was opened)
        Failed, // the attempt has failed
        StartAgain, // a first mismatch: the part file is empty, the transfer starts over
    };
    // The transfer is complete. When the download has checksums to match (DownloadCheck), they
    // are held against its digests first: a match says so in the report; a mismatch keeps
    // nothing under the final name and, with `mayStartAgain`, empties the part file and hands
    // back StartAgain (the job then starts from zero at once, spending no retry); otherwise it
    // fails for good, the part file kept. Then brings the file to the disk under its final name
    // and keeps that name in the job.
    Completion Complete(bool mayStartAgain);
    // The server's digests of the whole file, from the header block of its final answer.
    void TakeServerDigests(std::string_view header);
    // The checksum a published sums file gives the file.
    void SetPublishedChecksum(Checksum checksum);
    // Adds the line that says this attempt goes on from the bytes the part file kept, and counts
    // `offset` bytes (where the answer begins) as received.
    void ReportResume(std::uint64_t offset);

    // A socket of the running branch that a settled step closes (see Settle), for as long as
    // the scope lives. Scopes end in the reverse order of their making.
    class ClosedOnEnd
    {
    public:
        ClosedOnEnd(Attempt &attempt, Socket &socket);
        ~ClosedOnEnd();
        ClosedOnEnd(const ClosedOnEnd &) = delete;
        ClosedOnEnd &operator=(const ClosedOnEnd &) = delete;

    private:
        Attempt &m_attempt;
    };

    // Settles what a stage of the attempt gave: nothing when it goes on; otherwise the attempt
    // ends here and the branch returns what this gives. In this order: the branch's sockets
    // closed (ClosedOnEnd, in the order they were given), then Fail or EndCancelled.
    std::optional<BranchEnd> Settle(const Step &step);
    // Reports a failure and ends the attempt: the sockets closed, the file closed and its part
    // file's mark kept, then the line, then EndAttempt (Final or Retryable). The file comes
    // before the flags: the next attempt may start as soon as the failure mark is seen, and must
    // find the part file free.
    BranchEnd Fail(const std::string &message, bool final);

    // How the attempt learnt of a cancel.
    enum class CancelSeen {
        // A cancel request broke off a socket call (IoResult::Cancelled, Step::Cancelled).
        CallBrokenOff,
        // The job was found cancelled between two reads (m_bCancelled), or once its transfer
        // was over.
        BetweenReads,
    };
    // Every cancel ends the attempt here: the sockets closed, the file closed, no line. A call
    // broken off ends with no flag (Outcome::Silent). A cancel seen between reads also zeroes the
    // byte count and hangs up a line the program dialled, and ends as Outcome::CutShortByCancel.
    BranchEnd EndCancelled(CancelSeen seen = CancelSeen::CallBrokenOff);

    // No limit to what ReceiveToFile takes.
    static constexpr std::uint64_t kNoLimit = UINT64_MAX;

    // The data phase: reads until the stream ends, `limit` bytes have arrived or the job is
    // cancelled, writing every chunk. `received` counts what this loop wrote. A cancelled job
    // ends the attempt (EndCancelled, BetweenReads); otherwise the file stays open for Complete,
    // once the branch has seen the transfer end well.
    BranchEnd ReceiveToFile(ByteStream &stream, std::string_view receiveError,
        std::uint64_t &received, std::uint64_t limit = kNoLimit);
    // Adds `count` to the job's byte count.
    void CountBytes(std::size_t count);
    // Holds the data phase to the rate limit after `count` bytes received: waits as long as the
    // limit asks. False when a cancel broke the wait off.
    bool KeepToRate(std::size_t count);

private:
    // The file has been closed or brought to its final name: it is no longer the one the
    // attempt writes, and what it left (a part file's mark, or none) is kept for the job's next
    // attempt, unless the job was cancelled.
    void LetGoOfFile();
    void CloseSockets();
    CheckpointStore &Checkpoints();

    CNimbDoc &m_job;
    ProgressReport &m_report;
    WorkerEnvironment &m_environment;
    AttemptSignals &m_signals;
    SocketWaits m_waits;
    DownloadFile m_file; // this attempt's download file
    CheckpointPolicy m_checkpointPolicy;
    PartCheckpoint m_checkpointRecord; // the last checkpoint's, kept for its room
    DownloadCheck m_check; // what its bytes must match
    std::vector<Socket *> m_closedOnEnd; // see ClosedOnEnd
    AttemptSleeper m_rateSleeper;
    RateLimiter m_rateLimiter;
};
