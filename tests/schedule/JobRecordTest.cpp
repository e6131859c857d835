#include "job/CNimbDoc.h"

#include <gtest/gtest.h>

TEST(CNimbDoc, FreshRecordAllowsOneAttemptAndHasEveryFlagClear)
{
    const CNimbDoc job;
    EXPECT_EQ(job.m_nAttemptLimit, 1u);
    EXPECT_EQ(job.m_bWaiting, 0);
    EXPECT_EQ(job.m_nBytesReceived, 0);
    EXPECT_EQ(job.m_nAttempt, 0u);
    EXPECT_EQ(job.m_bAttemptFailed, 0);
    EXPECT_EQ(job.m_bRunning, 0);
    EXPECT_EQ(job.m_bCancelled, 0);
    EXPECT_EQ(job.m_bNoRetry, 0);
    EXPECT_EQ(job.m_bStartNow, 0);
    EXPECT_EQ(job.m_bDialed, 0);
    EXPECT_EQ(job.m_bUseProxy, 0);
    EXPECT_EQ(job.m_hRasConn, kNoRasConn);
    EXPECT_EQ(job.GetDesktopDir(), nullptr);
    EXPECT_TRUE(job.m_strProtocol.empty() && job.m_strHost.empty() && job.m_strPath.empty()
        && job.m_strFileName.empty() && job.m_strAddress.empty() && job.m_strHttpProxy.empty()
        && job.m_strFtpProxy.empty() && job.m_strHttpProxyPort.empty()
        && job.m_strFtpProxyPort.empty());
}

TEST(CNimbDoc, DesktopDirEndsInExactlyOneSeparator)
{
    const struct
    {
        const char *given;
        const char *stored;
    } cases[] = {
        {"/home/ann/Desktop", "/home/ann/Desktop/"},
        {"/home/ann/Desktop/", "/home/ann/Desktop/"},
        {"", "/"},
    };
    // An empty folder has no closing separator either, so it becomes "/".
    for (const auto &[given, stored] : cases) {
        CNimbDoc job;
        ASSERT_TRUE(job.SetDesktopDir(given));
        EXPECT_STREQ(job.GetDesktopDir(), stored) << given;
    }
}

TEST(CNimbDoc, SettingTheDesktopDirAgainReplacesIt)
{
    CNimbDoc job;
    ASSERT_TRUE(job.SetDesktopDir("/first"));
    // As stored, this folder takes 8 characters against 7 for "/first/", so it would not fit in a
    // buffer sized for the first.
    ASSERT_TRUE(job.SetDesktopDir("/second/"));
    EXPECT_STREQ(job.GetDesktopDir(), "/second/");
}
