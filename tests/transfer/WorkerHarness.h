#pragma once

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "job/DownloadAddress.h"
#include "job/WorkerParam.h"
#include "remoteaccess/RemoteAccess.h"
#include "schedule/ReportList.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "transfer/DownloadWorker.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// One attempt of a job against a Desktop folder, settings and report of the test's own, with
// short limits.
class WorkerHarness
{
public:
    WorkerHarness()
    {
        std::filesystem::create_directory(m_desktop);
        m_job.SetDesktopDir(m_desktop.c_str());
        m_settings.WriteString("Dawnfetch", "isDialUp", "NO");
        m_param.pJob = &m_job;
        m_param.pReport = &m_report;
        m_param.pSignals = &m_signals;
        WorkerTimings &timings = m_environment.timings;
        timings.inactivityLimit = std::chrono::milliseconds(1500);
        timings.waitSlice = std::chrono::milliseconds(20);
        timings.delayStep = std::chrono::milliseconds(20);
        // The range tests name the exact ranges a resume asks for; the overlap's own tests set
        // theirs.
        timings.resumeOverlap = 0;
        m_environment.checkpoints = &m_checkpoints;
        g_bCancelRequest = 0;
    }

    // Fills the job as the OK command would, for a job about to start its attempt.
    void SetAddress(const std::string &address)
    {
        const AddressParseResult parsed = ParseDownloadAddress(address);
        ASSERT_TRUE(parsed.accepted) << parsed.rejection;
        m_job.m_strAddress = address;
        m_job.m_strProtocol = parsed.target.protocol;
        m_job.m_strHost = parsed.target.host;
        m_job.m_nPort = parsed.target.port;
        m_job.m_ftpHost = parsed.target.ftpHost;
        m_job.m_ftpPort = parsed.target.ftpPort;
        m_job.m_strPath = parsed.target.path;
        m_job.m_strFileName = parsed.target.fileName;
        m_job.m_bRunning = 1;
    }

    void UseProxy(
        const std::string &httpProxy, int httpPort, const std::string &ftpProxy, int ftpPort)
    {
        m_job.m_bUseProxy = 1;
        m_job.m_strHttpProxy = httpProxy;
        m_job.m_strHttpProxyPort = std::to_string(httpPort);
        m_job.m_strFtpProxy = ftpProxy;
        m_job.m_strFtpProxyPort = std::to_string(ftpPort);
    }

    // Runs the attempt on a worker thread of its own, as the tick does, and waits for its end.
    void Run()
    {
        std::thread worker(Start());
        worker.join();
    }
    std::thread Start()
    {
        return std::thread([this] { DownloadWorker(&m_param, m_environment); });
    }

    // Where a complete download of the job's name lands when the name is free, and where its
    // bytes stay until then.
    std::string DownloadPath() const { return m_desktop + "/" + m_job.m_strFileName; }
    std::string PartPath() const { return DownloadPath() + ".part"; }
    std::string Downloaded() const { return ReadAll(DownloadPath()); }
    std::string Partial() const { return ReadAll(PartPath()); }
    // What the attempt left of the download: the file under its name after a complete one, the
    // part file otherwise. Never both.
    std::string Kept() const
    {
        const bool complete = std::filesystem::exists(DownloadPath());
        EXPECT_FALSE(complete && std::filesystem::exists(PartPath()))
            << "a complete download left its part file";
        return complete ? Downloaded() : Partial();
    }
    static std::string ReadAll(const std::string &path) { return ReadFileText(path); }
    std::vector<std::string> Lines() const { return m_report.Lines(); }
    std::string FailureLine(const std::string &message) const
    {
        return m_job.m_strFileName + " from " + m_job.m_strHost + ": " + message;
    }

    TempDir m_dir;
    std::string m_desktop = m_dir.File("Desktop");
    FileSettingsStore m_settings {m_dir.File("Dawnfetch.conf"),
        std::make_shared<DataProtector>(m_dir.File("key"), Keyring())};
    FakeRemoteAccess m_dialUp;
    ReportList m_report;
    CNimbDoc m_job;
    WorkerParam m_param;
    // Records that a file system without attributes keeps in the data folder.
    CheckpointStore m_checkpoints {m_dir.File("data/Dawnfetch/parts")};
    // What the computer's sleep asks of the attempt, as a scheduler's tick would set it.
    AttemptSignals m_signals;
    WorkerEnvironment m_environment {m_settings, m_dialUp, {}};
};

// A small file system in memory (tmpfs) mounted over a Desktop folder, in a mount namespace of
// the test process's own, so that nothing else sees it. Mounting needs root: Unavailable() then
// says why there is none, for GTEST_SKIP(). Make it before any thread of the test, the worker's
// included, so that they all see it.
class SmallDesktop
{
public:
    SmallDesktop(const std::string &folder, std::size_t bytes)
        : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_why = "mounting a small file system as the Desktop needs root";
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_why = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_why = std::string("tmpfs can't be mounted: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDesktop()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDesktop(const SmallDesktop &) = delete;
    SmallDesktop &operator=(const SmallDesktop &) = delete;

    const std::string &Unavailable() const { return m_why; }

private:
    std::string m_folder;
    std::string m_why;
    bool m_mounted = false;
};

// A loopback port on which nothing listens.
inline int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";
