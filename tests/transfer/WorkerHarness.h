#pragma once

#include "CNimbDoc.h"
#include "CancelRequest.h"
#include "DataProtector.h"
#include "DownloadAddress.h"
#include "DownloadWorker.h"
#include "FakeRemoteAccess.h"
#include "FileSettingsStore.h"
#include "RemoteAccess.h"
#include "ReportList.h"
#include "TempDir.h"
#include "WorkerParam.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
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
        WorkerTimings &timings = m_environment.timings;
        timings.inactivityLimit = std::chrono::milliseconds(1500);
        timings.waitSlice = std::chrono::milliseconds(20);
        timings.delayStep = std::chrono::milliseconds(20);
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

    std::string DownloadPath() const { return m_desktop + "/" + m_job.m_strFileName; }
    std::string Downloaded() const
    {
        std::ifstream in(DownloadPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
    WorkerEnvironment m_environment {m_settings, m_dialUp, {}};
};

// The Cancel command as the user-interface thread runs it while an attempt is under way.
inline void CancelLikeTheForm(CNimbDoc &job)
{
    job.m_bAttemptFailed = 0;
    job.m_bWaiting = 0;
    job.m_nBytesReceived = 0;
    job.m_nAttempt = 0;
    job.m_bCancelled = 1;
    if (job.m_bRunning)
        g_bCancelRequest = 1;
    job.m_bRunning = 0;
}

inline constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";
