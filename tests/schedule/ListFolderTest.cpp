#include "tests/schedule/ListFixture.h"

#include <string>
#include <vector>

namespace {

const DownloadFolder kDownloads {"/home/u/Downloads", "Downloads"};
const DownloadFolder kFilms {"/media/films", "/media/films"};

} // namespace

// The folder is taken as an entry's first attempt starts: a setting changed while it waits
// counts, one changed while it runs or retries waits for the next entry.
TEST_F(ListTest, AnEntryKeepsTheFolderItStartedWithAndTheNextTakesTheChangedSetting)
{
    m_host.m_folder = kDownloads;
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_host.m_folder = kFilms; // changed before the first attempt
    m_runner->OnTick();
    EXPECT_STREQ(m_job.GetDesktopDir(), "/media/films/");
    EXPECT_EQ(m_runner->List().entries[0].folder, kFilms);

    m_host.m_folder = kDownloads; // changed while it runs
    FailAttempt();
    m_runner->OnTick(); // the retry waits
    EXPECT_STREQ(m_job.GetDesktopDir(), "/media/films/");
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("line: Successful"),
        (std::vector<std::string> {
            "line: Successful download of a.zip from alpha. You will find it in /media/films"}));

    m_runner->OnTick(); // the next entry's first attempt
    EXPECT_STREQ(m_job.GetDesktopDir(), "/home/u/Downloads/");
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("line: Successful").back(),
        "line: Successful download of b.zip from beta. You will find it in Downloads");
    EXPECT_EQ(FileList().entries[1].folder, kDownloads);
}

// After a restart the entry that had begun goes on in its own folder, whatever the setting
// says by then; with no folder from the host the job's stays and the Desktop's line is said.
TEST_F(ListTest, AnEntryBegunBeforeARestartGoesOnInItsOwnFolder)
{
    m_host.m_folder = kFilms;
    m_runner->AddAfterPrevious({kAlpha});
    m_runner->OnTick();
    FailAttempt();
    m_runner->OnTick(); // its retry waits when the program ends

    m_host.m_folder = kDownloads;
    Restart();
    // A new process: a fresh job record.
    m_job.m_bWaiting = 0;
    m_job.m_bRunning = 0;
    m_job.m_nAttempt = 0;
    m_runner->Restore();
    EXPECT_EQ(m_runner->List().entries[0].folder, kFilms);
    m_runner->OnTick();
    EXPECT_STREQ(m_job.GetDesktopDir(), "/media/films/");
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("line: Successful").back(),
        "line: Successful download of a.zip from alpha. You will find it in /media/films");

    m_host.m_folder.reset();
    m_job.SetDownloadFolder({"/home/u/Desktop", ""});
    m_runner->AddAfterPrevious({kBeta});
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("line: Successful").back(),
        "line: Successful download of b.zip from beta. You will find it on your Desktop");
}
