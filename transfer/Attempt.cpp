#include "Attempt.h"

#include "AttemptState.h"
#include "ByteStream.h"
#include "CNimbDoc.h"
#include "CancelRequest.h"
#include "ProgressReport.h"
#include "RemoteAccess.h"

#include <algorithm>
#include <sys/stat.h>

Attempt::Attempt(CNimbDoc &job, ProgressReport &report, WorkerEnvironment &environment)
    : m_job(job)
    , m_report(report)
    , m_environment(environment)
    , m_waits(environment.timings)
{ }

Attempt::~Attempt()
{
    CloseDownloadFile();
}

std::string Attempt::FailureLine(const std::string &message) const
{
    return m_job.m_strFileName + " from " + m_job.m_strHost + ": " + message;
}

void Attempt::AddReportLine(const std::string &line)
{
    m_report.AddReportLine(line);
}

bool Attempt::CreateDownloadFile()
{
    CloseDownloadFile();
    const char *folder = m_job.GetDesktopDir();
    const std::string &name = m_job.m_strFileName;
    if (!folder || name.empty() || name == "." || name == "..")
        return false;
    const std::string path = std::string(folder) + name;
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return false;

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    if (!m_fileBuffer)
        m_fileBuffer.reset(new char[kFileBufferSize]);
    std::setvbuf(file, m_fileBuffer.get(), _IOFBF, kFileBufferSize);
    m_pFile = file;
    g_pDownloadFile = file;
    return true;
}

bool Attempt::WriteBlock(const void *data, std::size_t size)
{
    return m_pFile && std::fwrite(data, 1, size, m_pFile) == size;
}

bool Attempt::CloseDownloadFile()
{
    if (!m_pFile)
        return true;
    std::FILE *const file = m_pFile;
    m_pFile = nullptr;
    std::FILE *published = file;
    g_pDownloadFile.compare_exchange_strong(published, nullptr);
    return std::fclose(file) == 0;
}

BranchEnd Attempt::Fail(const std::string &message, bool final)
{
    m_report.AddReportLine(FailureLine(message));
    if (final)
        m_job.m_bNoRetry = 1;
    m_job.m_bAttemptFailed = 1;
    CloseDownloadFile();
    g_bCancelRequest = 0;
    return BranchEnd::AttemptEnded;
}

BranchEnd Attempt::EndCancelled()
{
    CloseDownloadFile();
    return BranchEnd::AttemptEnded;
}

void Attempt::CountBytes(std::size_t count)
{
    // 64 bits hold more than any disk: the count never overflows.
    m_job.m_nBytesReceived.fetch_add(static_cast<std::int64_t>(count));
}

void Attempt::FinishCancelledDataPhase()
{
    m_job.m_nBytesReceived = 0;
    if (m_job.m_bDialed) {
        const RasConnHandle handle = m_job.m_hRasConn;
        if (handle != kNoRasConn)
            m_environment.remoteAccess.HangUp(handle);
        m_job.m_bDialed = 0;
    }
}

BranchEnd Attempt::ReceiveToFile(ByteStream &stream, const std::string &receiveError,
    std::uint64_t &received, std::uint64_t limit)
{
    char chunk[kChunkSize];
    received = 0;
    while (received < limit) {
        g_tLastActivity = SteadyMilliseconds();
        std::size_t count = 0;
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, limit - received));
        const IoResult result = stream.Read(chunk, room, count);
        if (result == IoResult::Cancelled)
            return EndCancelled();
        if (result == IoResult::Failed)
            return Fail(receiveError, false);
        if (count == 0)
            break;
        if (!WriteBlock(chunk, count))
            return Fail("Could not write to file", false);
        CountBytes(count);
        received += count;
        if (m_job.m_bCancelled)
            break;
    }
    // Buffered bytes reach the disk here: a full disk shows now, not as a successful download.
    if (!CloseDownloadFile())
        return Fail("Could not write to file", false);
    if (m_job.m_bCancelled)
        FinishCancelledDataPhase();
    return BranchEnd::TransferOver;
}
