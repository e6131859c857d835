#pragma once

#include "job/JobRequest.h"
#include "schedule/DownloadList.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobSchedulerHost.h"
#include "schedule/JobSequence.h"
#include "schedule/WorkerStarter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CNimbDoc;
class DataProtector;
class DownloadListFile;
struct EntrySecrets;
class LocalClock;
class ProgressReport;
class RemoteAccess;
class SettingsStore;

// What the runner's owner does when the list asks.
struct DownloadListHooks
{
    // Shows the entry's request in the form's boxes before the scheduler takes it.
    std::function<void(const JobRequest &request)> showInForm = [](const JobRequest &) {};
    // The list, or an entry's state, has changed (and has been saved).
    std::function<void()> listChanged = [] {};
    // The last entry of the list has ended (nothing more to run).
    std::function<void()> listEnded = [] {};
    // Set, the list's end question waits for its owner: it comes once no entry is left to run
    // (held ones count as left), its addresses in EndQuestion, and this is called; the owner
    // asks in its own time and answers with AnswerEndQuestion. Unset, the host is asked at once
    // when the list ends or is stopped.
    std::function<void()> endQuestionWaits {};
    // Whether the waiting entry may be loaded now (the list's night and the connection let it);
    // while it may not, the timer runs on and each tick asks again.
    std::function<bool(const ListEntry &entry)> mayLoad = [](const ListEntry &) { return true; };
    // Whether the form's "when done" choice, when entries follow its job, acts after the last
    // (the terminal program's --then); else only the list's own choice acts, at its end.
    bool carryWhenDoneToLast = true;
};

// What the list's scheduler works with besides what the list shares with it.
struct ListScheduling
{
    SettingsStore &settings;
    RemoteAccess &remoteAccess;
    // Its `sequence` is the runner's own.
    SchedulerServices services = {};
};

// Runs the download list through the one job: one entry at a time, top to bottom. An entry is
// loaded into the form as the request it holds and accepted as an OK would accept it (a " Now" job
// once its start has come, a job for later otherwise), so the report, the status, the notification
// and the sleep lock are the one job's. When it ends, the next waiting entry is loaded; a failed
// or cancelled entry does not stop the list. A job the user accepts on the form itself while no
// entry is loaded stands first in the list.
//
// The runner makes the one job's scheduler, with the host and the worker starter it is given,
// and is what follows the job for it (JobSequence): the scheduler asks it whether more jobs
// follow and whether the link stays up, and tells it of retries and of the job's end. Instead of
// the save question after each failed or cancelled entry, one question at the end of the list
// asks the host for all of them; a job that ran alone is asked about as ever.
//
// Every change of an entry or of its state (not progress) is saved to the list's file, when
// there is one. User-interface thread only, like the scheduler.
//
// The sleep lock and the wake-up are the one job's, taken again for each entry as it is loaded
// (the wake-up armed for an entry that waits for a time of its own). "When the download is done"
// chosen for a job is kept while entries follow it, and acts once after the last
// (MoreJobsFollow).
class DownloadListRunner final : private JobSequence
{
public:
    // Every argument outlives the runner; `file` may be null (a list that is not kept).
    DownloadListRunner(CNimbDoc &job, ProgressReport &report, JobSchedulerHost &host,
        WorkerStarter &workers, const LocalClock &clock, ListScheduling scheduling,
        DownloadListFile *file, DownloadListHooks hooks = {});

    // The one job's scheduler, which the list runs its entries through.
    const JobScheduler &Scheduler() const { return m_scheduler; }
    // What seals an entry's secrets (a login from an address's user part, what the browser
    // handed over) for the list and opens them when it is loaded; it outlives the runner. Without
    // one, an entry with secrets is refused, and a job accepted on the form holds its login
    // without its entry keeping it.
    void KeepSecretsWith(const DataProtector &protector) { m_protector = &protector; }

    // At the program's start: the list comes back from its file. An entry that was in the form
    // when the program ended goes back to waiting, with its retries spent and its part file's
    // name as they were (the part's checkpoint record finds it); one whose start time passed
    // meanwhile gets a report line when it starts. Then the first entry is loaded.
    void Restore();

    // The form's commands and its timer's tick, in place of the scheduler's own. A job for now
    // accepted on the form starts at once, without waiting for a tick. At the tick that ends an
    // entry, the next one is loaded, once the last worker is counted out, and starts at the same
    // tick when its start has come.
    void OnAcceptFromForm(const JobFormValues &form);
    void OnCancelFromForm();
    void OnTick();

    // Checks the values as the form's OK does (the address, a start time a clock shows, one
    // that is not empty; none for "after the one before"); a refusal shows its message and adds
    // nothing. `retriesText` as typed.
    // An entry that would make the list's file larger than it may be is refused with a report
    // line, here and in the two below.
    bool AddEntry(const JobFormValues &form);
    // Addresses from the Clipboard, each starting "after the one before", with the form's
    // default retries; an address the check refuses is said and left out. Returns how many
    // were added.
    std::size_t AddAfterPrevious(const std::vector<std::string> &addresses);
    // A link the browser handed over, added as AddAfterPrevious adds an address, with what came
    // with it, kept sealed with the entry. False when it was refused (said as there).
    bool AddHandedOver(const std::string &address, EntrySecrets secrets);
    // Several entries at once, all checked before any is added: `first` as AddEntry takes it,
    // then `followers`, each starting "after the one before" with the retries of `first` and the
    // checksum of the same place in `checksums` (none past its end). The first entry keeps the
    // "when done" choice of `first`, which acts once after the last. A refusal shows its message
    // and adds none of them.
    bool AddEntries(const JobFormValues &first, const std::vector<std::string> &followers,
        const std::vector<std::string> &checksums = {});
    // Changes the start of a waiting entry, checked as AddEntry checks it; also of the entry in
    // the form while it still waits for its start time, which is then taken back and loaded
    // afresh.
    bool ChangeStart(std::size_t index, const JobFormValues &form);
    // Removes a waiting entry, or the entry in the form while it still waits for its start
    // time (taken back first).
    bool Remove(std::size_t index);
    bool MoveUp(std::size_t index);
    bool MoveDown(std::size_t index);
    // A failed or cancelled entry waits again and runs in its turn (DownloadList::Retry), going
    // on from its part file. Returns its new index.
    std::optional<std::size_t> Retry(std::size_t index);
    void ClearFinished();
    // "Stop List": cancels the entry in the form as the form's Cancel does, and holds the
    // waiting ones. "Start List" lets them go on.
    void StopList();
    void StartList();
    // The night's settings, saved with the list.
    void SetNight(const ListNight &night);
    // Takes the entry in the form back to waiting without ending it (JobScheduler::PutBackJob):
    // no retry is spent, and once its worker has let go of the part file the entry keeps it, so
    // that it goes on from there when it is loaded again. False when no entry is in the form.
    bool PutBackLoaded();

    // The user confirmed the program's exit: a job accepted on the form counts as cancelled; a
    // list entry in the form (downloading, or waiting for its start time) stays as it is, and
    // with the waiting ones goes on at the next start.
    void OnConfirmedExit();
    // The entry in the form is a list entry, not a job accepted on the form itself.
    bool LoadedEntryOutlivesExit() const;

    // A download of the list that failed or was cancelled, whose address the user has not been
    // asked about yet.
    struct Unsaved
    {
        ListKind kind;
        std::string address;
    };
    // The addresses the list's end question asks about while it waits (endQuestionWaits).
    const std::vector<Unsaved> &EndQuestion() const { return m_endQuestion; }
    // The user's answer to it: Save appends its addresses to their lists. Either way it is gone.
    void AnswerEndQuestion(bool save);

    const DownloadList &List() const { return m_list; }
    // What a row's start column says.
    static std::string StartText(const EntryStart &start);

private:
    // JobSequence. The link stays up when the next entry is due at once (not held, its start
    // come). While entries wait (and the list is not held), the computer is put away only after
    // the last. A retry's start is where the entry keeps its spent retries and what its failed
    // attempt left to resume.
    bool KeepOwnLinkUp() const override;
    bool MoreJobsFollow() const override;
    bool CarryWhenDoneToLast() const override { return m_hooks.carryWhenDoneToLast; }
    // The loaded entry's own folder when it has one (an entry started before keeps it until it
    // ends); else the host's, which the entry keeps from then on.
    std::optional<DownloadFolder> FolderForStartingJob() override;
    void RetryStarting() override;
    void JobEnded(JobOutcome outcome) override;
    bool SaveQuestionNow() override;

    bool CheckEntry(const JobFormValues &form, EntryStart &start, std::int32_t &retries);
    // Takes the user part out of `address`, its login into `secrets` for the address's own site;
    // false, with the message shown, when the user part can't be used.
    bool TakeUserPart(std::string &address, EntrySecrets &secrets);
    // Seals `secrets` into `entry`; false, with a report line, when they can't be kept sealed.
    bool Seal(const EntrySecrets &secrets, ListEntry &entry);
    // One address after the one before, without saving the list; false when it was refused.
    bool AddOneAfterPrevious(std::string address, EntrySecrets secrets);
    // An entry's secrets, opened for its job's request; none when it has none, or when they
    // can't be opened (`lost`).
    std::shared_ptr<const EntrySecrets> OpenSecrets(const ListEntry &entry, bool &lost) const;
    // Whether the list's file keeps the list with `added` at its end; if not, a report line for
    // each of them.
    bool RoomFor(const std::vector<ListEntry> &added);
    void Advance();
    // The loaded entry's first attempt, when it is a job for now: no tick is waited for.
    void StartIfNow();
    void Load(std::size_t index);
    // Keeps in `entry` what the list keeps of the job's resume state: the part file's name.
    void KeepPartName(ListEntry &entry) const;
    // What the worker of the entry PutBackLoaded took back left to resume, into the entry.
    void KeepPutBackPart();
    void EndOfList();
    void Changed();
    std::int32_t RetriesOfText(const std::string &text) const;

    CNimbDoc &m_job;
    ProgressReport &m_report;
    JobSchedulerHost &m_host;
    WorkerStarter &m_workers;
    const LocalClock &m_clock;
    DownloadListFile *m_file;
    DownloadListHooks m_hooks;
    const DataProtector *m_protector = nullptr;
    JobScheduler m_scheduler;
    DownloadList m_list;
    // An entry is due but the last worker is still winding down: the timer waits with it.
    bool m_loadPending = false;
    std::int32_t m_retriesAtLoad = 0;
    // The entry of the job accepted on the form itself, which the exit cancels.
    std::uint64_t m_formJobId = 0;
    // Between an entry's end and the save question the scheduler asks after it.
    std::optional<Unsaved> m_justEnded;
    std::vector<Unsaved> m_unsaved;
    std::vector<Unsaved> m_endQuestion;
    std::size_t m_endedInRun = 0;
    bool m_saveFailedSaid = false;
    // The entry PutBackLoaded took back, until its worker has let go of the part file.
    std::optional<std::uint64_t> m_putBack;
};
