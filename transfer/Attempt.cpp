#include "transfer/Attempt.h"

#include "digest/ChecksumVerdict.h"
#include "job/AttemptSignals.h"
#include "job/CNimbDoc.h"
#include "job/HangUpOwnLink.h"
#include "job/JobReportTexts.h"
#include "job/ProgressReport.h"
#include "system/SystemClock.h"
#include "transfer/AttemptEnd.h"
#include "transfer/ResumeReport.h"
#include "transfer/auth/EntrySecrets.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OwnPart.h"
#include "transfer/http/ServerDigest.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/ByteStream.h"
#include "transfer/net/Socket.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>

namespace {

// The rate limit's pauses are real sleeps, so it reads the machine's own steady time.
const SystemClock g_steadyClock;

} // namespace

Attempt::Attempt(
    CNimbDoc &job, ProgressReport &report, WorkerEnvironment &environment, AttemptSignals &signals)
    : m_job(job)
    , m_report(report)
    , m_environment(environment)
    , m_signals(signals)
    , m_waits(environment.timings, signals, environment.network.steadyClock)
    , m_check(environment.digests)
    , m_rateSleeper(job.m_bCancelled, environment.timings.waitSlice, m_waits)
    , m_rateLimiter(g_steadyClock, m_rateSleeper)
{
    m_check.SetTyped(job.m_typedChecksum);
    // A file that is not open has nothing to write out.
    m_waits.SetWriteOut([this] {
        m_file.WriteOut();
        TakeCheckpoint();
    });
    m_file.KeepCheckpointsIn(Checkpoints());
    m_file.SetResumeOverlap(environment.timings.resumeOverlap);
}

Attempt::~Attempt()
{
    CloseDownloadFile();
}

std::optional<Credentials> Attempt::FindLogin(const SiteOrigin &site) const
{
    const EntrySecrets *secrets = m_job.m_secrets.get();
    if (secrets && secrets->login && secrets->loginFor == site)
        return secrets->login;
    return m_environment.findLogin(site);
}

void Attempt::AddReportLine(const std::string &line)
{
    m_report.AddReportLine(line);
}

bool Attempt::CreateDownloadFile(bool mayResume)
{
    CloseDownloadFile();
    const char *folder = m_job.GetDesktopDir();
    if (!folder)
        return false;
    // A run that ended without finishing (a Ctrl-C, a crash, a reboot) left its part file with
    // a record of its own: the same address goes on from it, under the same name.
    if (mayResume && !PartStillAsMarked(folder, m_job.m_resume.partFile)) {
        if (auto own =
                FindOwnPart(folder, m_job.m_strFileName, m_job.m_strAddress, Checkpoints())) {
            m_job.m_resume.partFile = own->mark;
            m_job.m_resume.validator = own->record.validator;
            m_job.m_resume.contentType = own->record.contentType;
            m_job.m_resume.wholeFileSize =
                own->record.wholeSize && *own->record.wholeSize <= INT64_MAX
                ? static_cast<std::int64_t>(*own->record.wholeSize)
                : -1;
        }
    }
    const bool opened =
        m_file.Open(folder, m_job.m_strFileName, m_job.m_resume.partFile, mayResume);
    if (m_file.OwnMarkRefused()) {
        AddReportLine(SchedulingTexts::PartRecordNotOwnLine(m_job.m_resume.partFile.partName));
        m_job.m_resume.partFile = {};
    }
    if (!opened)
        return false;
    m_checkpointPolicy.Begin(m_file.KeptAt());
    // A new part file gets its record at once, vouching for no bytes yet, so that a run killed
    // before its first checkpoint still knows the file as its own.
    TakeCheckpoint();
    g_pDownloadFile = &m_file;
    return true;
}

bool Attempt::WriteBlock(const void *data, std::size_t size)
{
    // A digest that can't follow fails the check at the end, not the write.
    m_check.Follow(m_file);
    if (!m_file.Write(data, size))
        return false;
    m_check.Add(data, size);
    if (m_checkpointPolicy.Due(m_file.Size()))
        TakeCheckpoint();
    return true;
}

void Attempt::SetPublishedChecksum(Checksum checksum)
{
    m_check.SetPublishedChecksums({std::move(checksum)});
}

void Attempt::TakeServerDigests(std::string_view header)
{
    ServerDigests digests = ReadServerDigests(header);
    for (const std::string &line : digests.ignored)
        m_report.AddReportLine(line);
    m_check.SetServerChecksums(std::move(digests.checksums));
}

BranchEnd Attempt::FailWrite()
{
    if (!m_file.OverlapMismatched())
        return Fail(WorkerTexts::kCouldNotWriteFile, false);
    if (!m_file.StartAfresh())
        return Fail(WorkerTexts::kCouldNotWriteFile, false);
    m_job.m_resume.validator.clear();
    m_job.m_resume.contentType.clear();
    m_job.m_resume.wholeFileSize = -1;
    return Fail(WorkerTexts::kFileChangedOnServer, false);
}

BranchEnd Attempt::FailCreateFile()
{
    const char *folder = m_job.GetDesktopDir();
    return Fail(
        WorkerTexts::CouldNotCreateFile(folder ? folder : "", m_job.m_strFolderName), false);
}

void Attempt::TakeCheckpoint()
{
    if (!m_file.IsOpen() || m_file.Size() < m_file.KeptAt())
        return;
    // A member, assigned field by field, so that its strings keep their room.
    PartCheckpoint &record = m_checkpointRecord;
    record.address = m_job.m_strAddress;
    record.validator = m_job.m_resume.validator;
    record.contentType = m_job.m_resume.contentType;
    record.wholeSize.reset();
    if (m_job.m_resume.wholeFileSize >= 0)
        record.wholeSize = static_cast<std::uint64_t>(m_job.m_resume.wholeFileSize);
    if (record.wholeSize && m_file.Size() > *record.wholeSize)
        record.wholeSize.reset();
    const auto place = m_file.Checkpoint(record);
    m_checkpointPolicy.Taken(m_file.Size(), place == CheckpointStore::Place::RecordFile);
}

CheckpointStore &Attempt::Checkpoints()
{
    return m_environment.checkpoints ? *m_environment.checkpoints : CheckpointStore::ForUser();
}

bool Attempt::CloseDownloadFile()
{
    if (!m_file.IsOpen())
        return true;
    // What came is kept: the next run goes on from here, not from the last checkpoint.
    if (m_file.Size() > 0)
        TakeCheckpoint();
    const bool closed = m_file.Close();
    LetGoOfFile();
    return closed;
}

Attempt::Completion Attempt::Complete(bool mayStartAgain)
{
    if (!m_file.IsOpen())
        return Completion::Renamed;
    if (m_job.m_typedChecksum && IsWeak(m_job.m_typedChecksum->algorithm))
        m_report.AddReportLine(
            WeakChecksumLine(m_job.m_strFileName, m_job.m_typedChecksum->algorithm));
    bool computed = true;
    const ChecksumVerdict verdict = m_check.Judge(m_file, computed);
    // A checksum the user typed must be matched; the server's only may be.
    if (!computed && m_job.m_typedChecksum) {
        Fail(kChecksumNotComputed, true);
        return Completion::Failed;
    }
    if (!computed)
        m_report.AddReportLine(NotComputedLine(m_job.m_strFileName, m_job.m_strHost));
    if (verdict.kind == ChecksumVerdict::Kind::Mismatch) {
        if (!mayStartAgain || !m_file.StartAfresh()) {
            // The part file stays as it came, for the user to see.
            m_job.m_bChecksumMismatch = 1;
            Fail(MismatchMessage(verdict), true);
            return Completion::Failed;
        }
        m_report.AddReportLine(MismatchLine(m_job.m_strFileName, m_job.m_strHost, verdict));
        m_report.AddReportLine(StartAgainLine(m_job.m_strFileName, m_job.m_strHost));
        // Nothing of the first transfer is asked for again, and the server's digests come anew.
        m_check.SetServerChecksums({});
        m_job.m_resume.validator.clear();
        m_job.m_resume.contentType.clear();
        m_job.m_resume.wholeFileSize = -1;
        m_job.m_resume.restIgnored = false;
        m_job.m_nBytesReceived = 0;
        return Completion::StartAgain;
    }
    std::string finalName;
    const bool finished = m_file.Finish(finalName);
    // A finished file leaves no part file; one that could not be finished stays as far as it
    // got, for the next attempt to go on from.
    LetGoOfFile();
    if (!finished) {
        Fail(WorkerTexts::kCouldNotWriteFile, false);
        return Completion::Failed;
    }
    m_job.m_resume.validator.clear();
    m_job.m_resume.contentType.clear();
    m_job.m_strSavedName = finalName;
    if (verdict.kind == ChecksumVerdict::Kind::Verified) {
        m_job.m_verifiedBy = verdict.algorithm;
        m_report.AddReportLine(VerifiedLine(finalName, verdict.algorithm));
    }
    return Completion::Renamed;
}

void Attempt::LetGoOfFile()
{
    const DownloadFile *published = &m_file;
    g_pDownloadFile.compare_exchange_strong(published, nullptr);
    // A cancelled job keeps it too: the same address planned again goes on from it.
    m_job.m_resume.partFile = m_file.Mark();
}

void Attempt::ReportResume(std::uint64_t offset)
{
    m_report.AddReportLine(
        ResumeReportLine(m_job.m_strFileName, m_job.m_strHost, std::max(offset, m_file.KeptAt())));
    m_job.m_nBytesReceived = static_cast<std::int64_t>(std::min<std::uint64_t>(offset, INT64_MAX));
}

Attempt::ClosedOnEnd::ClosedOnEnd(Attempt &attempt, Socket &socket)
    : m_attempt(attempt)
{
    m_attempt.m_closedOnEnd.push_back(&socket);
}

Attempt::ClosedOnEnd::~ClosedOnEnd()
{
    m_attempt.m_closedOnEnd.pop_back();
}

void Attempt::CloseSockets()
{
    for (Socket *socket : m_closedOnEnd)
        socket->Close();
}

std::optional<BranchEnd> Attempt::Settle(const Step &step)
{
    switch (step.kind) {
    case Step::Kind::GoOn:
        return std::nullopt;
    case Step::Kind::Cancelled:
        return EndCancelled();
    case Step::Kind::Failed:
        break;
    }
    return Fail(step.message, step.final);
}

BranchEnd Attempt::Fail(const std::string &message, bool final)
{
    CloseSockets();
    CloseDownloadFile();
    // A wait broken off because nothing came after the computer woke: the sleep is the cause,
    // and the next attempt follows at once.
    const bool slept = m_signals.sleptThrough.exchange(false);
    if (slept) {
        m_job.m_bSlept = 1;
        final = false;
    }
    m_report.AddReportLine(SchedulingTexts::AttemptFailureLine(
        m_job.m_strFileName, m_job.m_strHost, slept ? WorkerTexts::kSleptDuringDownload : message));
    EndAttempt(m_job, final ? Outcome::Final : Outcome::Retryable);
    return BranchEnd::AttemptEnded;
}

BranchEnd Attempt::EndCancelled(CancelSeen seen)
{
    CloseSockets();
    CloseDownloadFile();
    if (seen == CancelSeen::CallBrokenOff) {
        EndAttempt(m_job, Outcome::Silent);
        return BranchEnd::AttemptEnded;
    }
    m_job.m_nBytesReceived = 0;
    HangUpOwnLink(m_job, m_environment.remoteAccess);
    EndAttempt(m_job, Outcome::CutShortByCancel);
    return BranchEnd::AttemptEnded;
}

void Attempt::CountBytes(std::size_t count)
{
    // 64 bits hold more than any disk: the count never overflows.
    m_job.m_nBytesReceived.fetch_add(static_cast<std::int64_t>(count));
}

bool Attempt::KeepToRate(std::size_t count)
{
    const std::atomic<std::uint64_t> *limit = m_environment.rateLimit;
    return m_rateLimiter.Take(count, limit ? limit->load() : 0);
}

BranchEnd Attempt::ReceiveToFile(
    ByteStream &stream, std::string_view receiveError, std::uint64_t &received, std::uint64_t limit)
{
    char chunk[kChunkSize];
    received = 0;
    while (received < limit) {
        m_waits.NoteActivity();
        std::size_t count = 0;
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - received));
        if (auto end = Settle(Step::FromIo(stream.Read(chunk, room, count), receiveError)))
            return *end;
        if (count == 0)
            break;
        if (!WriteBlock(chunk, count))
            return FailWrite();
        CountBytes(count);
        received += count;
        if (m_job.m_bCancelled || !KeepToRate(count))
            break;
    }
    if (m_job.m_bCancelled)
        return EndCancelled(CancelSeen::BetweenReads);
    return BranchEnd::TransferOver;
}
