#include "schedule/DownloadListRunner.h"

#include "digest/Checksum.h"
#include "job/CNimbDoc.h"
#include "job/DownloadAddress.h"
#include "job/ProgressReport.h"
#include "schedule/DownloadListFile.h"
#include "schedule/FormConversion.h"
#include "schedule/JobScheduler.h"
#include "schedule/ListTexts.h"
#include "schedule/OldPartMarks.h"
#include "schedule/SchedulingTexts.h"
#include "schedule/StartTime.h"
#include "system/LocalClock.h"
#include "transfer/auth/AddressUserinfo.h"
#include "transfer/auth/EntrySecrets.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <algorithm>
#include <utility>

namespace {

// What a form with no retries typed is given: the form's own default.
constexpr const char *kDefaultRetries = "3";

bool IsBlank(const std::string &text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// What an entry asks for as it is loaded: to start now once its start has come, at its start
// time otherwise; to go on from what its last failed attempt left, if anything.
JobRequest RequestOf(const ListEntry &entry, const std::optional<LocalClock::TimeOfDay> &now)
{
    JobRequest request;
    request.address = entry.address;
    request.checksum = entry.checksum;
    request.findChecksum = entry.findChecksum;
    request.retries = static_cast<std::uint32_t>(std::max(entry.retriesLeft, 0));
    request.whenDone = entry.whenDone;
    const EntryStart &start = entry.start;
    request.startNow = start.kind != EntryStart::Kind::At || !now || start.IsDue(*now);
    if (start.kind == EntryStart::Kind::At)
        request.time = JobStartTime {start.hour, start.minute};
    // The list keeps only the part file's name: the job goes on from its own part file when it
    // is the same download planned again, else from the one whose checkpoint record names its
    // address. Only a whole mark from the list of an earlier build goes with the request.
    if (entry.resume.HasPart() && !entry.resume.partFile.folder.empty())
        request.resume = entry.resume;
    return request;
}

} // namespace

DownloadListRunner::DownloadListRunner(CNimbDoc &job, ProgressReport &report,
    JobSchedulerHost &host, WorkerStarter &workers, const LocalClock &clock,
    ListScheduling scheduling, DownloadListFile *file, DownloadListHooks hooks)
    : m_job(job)
    , m_report(report)
    , m_host(host)
    , m_workers(workers)
    , m_clock(clock)
    , m_file(file)
    , m_hooks(std::move(hooks))
    , m_scheduler(job, report, scheduling.settings, host, workers, scheduling.remoteAccess, clock,
          {scheduling.services.sleepLock, scheduling.services.wakeUp, scheduling.services.putAway,
              scheduling.services.sleepWatch, *this})
{ }

void DownloadListRunner::Restore()
{
    if (m_file) {
        DownloadListFile::LoadResult loaded = m_file->Load();
        if (!loaded.setAsideAs.empty())
            m_report.AddReportLine(ListTexts::ListSetAsideLine(loaded.setAsideAs));
        else if (loaded.keptUnreadable)
            m_report.AddReportLine(ListTexts::kListUnreadableKept);
        for (const std::string &partName : loaded.droppedParts)
            m_report.AddReportLine(SchedulingTexts::PartRecordNotOwnLine(partName));
        m_list = std::move(loaded.list);
        // As the file's merges number them (DownloadListFile::SaveMerged).
        m_list.NumberEntriesWithoutId();
    }
    // A list held when the program ended stays held: it says so rather than sit silently.
    if (m_list.held && m_list.CountWaiting() != 0)
        m_report.AddReportLine(ListTexts::kListStillStopped);
    const auto now = m_clock.Now();
    bool marksTaken = false;
    for (ListEntry &entry : m_list.entries) {
        marksTaken = TakeOldPartMark(entry, CheckpointStore::ForUser()) || marksTaken;
        // The program ended while this one was in the form: it goes on where it was. One that
        // another program still runs stays its own.
        if (entry.state == EntryState::Loaded && !entry.runner.IsOtherAlive()) {
            entry.state = EntryState::Waiting;
            entry.runner = {};
        }
        if (entry.state == EntryState::Waiting && entry.start.kind == EntryStart::Kind::At && now
            && entry.start.IsDue(*now)
            && entry.start.MinuteNumber() < now->day * StartTime::kMinutesPerDay
                    + std::int64_t {now->hour} * 60 + now->minute)
            entry.missedStart = true;
    }
    if (marksTaken)
        Changed();
    else
        m_hooks.listChanged();
    Advance();
}

void DownloadListRunner::OnAcceptFromForm(const JobFormValues &typed)
{
    const bool idle = !m_list.Loaded();
    // The form shows and the job keeps the address without its user part.
    JobFormValues form = typed;
    EntrySecrets secrets;
    if (!TakeUserPart(form.m_strAddressText, secrets))
        return;
    m_scheduler.OnAcceptJob(form);
    if (!idle || !m_job.m_bWaiting || !m_scheduler.TimerRunning())
        return;
    const JobRequest &request = m_scheduler.Request();
    if (form.m_strAddressText != typed.m_strAddressText)
        m_hooks.showInForm(request);
    // The job holds its login; its entry keeps it sealed, where it can be.
    if (!secrets.Empty())
        m_job.m_secrets = std::make_shared<const EntrySecrets>(secrets);
    // Accepted: the job stands first in the list while it waits or runs.
    ListEntry entry;
    entry.id = ListEntry::NewId();
    entry.address = request.address;
    Seal(secrets, entry);
    entry.retriesLeft =
        static_cast<std::int32_t>(std::min<std::uint32_t>(request.retries, INT32_MAX));
    entry.state = EntryState::Loaded;
    entry.runner = EntryRunner::ThisProcess();
    const auto now = m_clock.Now();
    if (request.startNow || !now)
        entry.start = EntryStart::Now();
    else
        entry.start = EntryStart::NextAt(*now, m_job.m_nStartHour, m_job.m_nStartMinute);
    m_retriesAtLoad = entry.retriesLeft;
    m_formJobId = entry.id;
    m_list.entries.insert(m_list.entries.begin(), std::move(entry));
    Changed();
    StartIfNow();
}

void DownloadListRunner::OnCancelFromForm()
{
    m_scheduler.OnCancelJob();
}

void DownloadListRunner::OnTick()
{
    if (m_list.Loaded())
        m_scheduler.OnTick();
    if (m_list.Loaded())
        return;
    Advance();
    StartIfNow();
}

void DownloadListRunner::StartIfNow()
{
    if (m_list.Loaded() && m_scheduler.TimerRunning() && m_job.m_bWaiting && m_job.m_bStartNow)
        m_scheduler.OnTick();
}

std::int32_t DownloadListRunner::RetriesOfText(const std::string &text) const
{
    const std::uint32_t attempts = AttemptLimitForRetries(text);
    return static_cast<std::int32_t>(std::min<std::uint32_t>(attempts - 1, INT32_MAX));
}

bool DownloadListRunner::CheckEntry(
    const JobFormValues &form, EntryStart &start, std::int32_t &retries)
{
    if (form.m_bAfterPrevious) {
        start = EntryStart::AfterPrevious();
    } else if (!form.m_bNow) {
        const std::int32_t hour =
            StartHourOnClock(IntegerValueOfText(form.m_strHourText), form.m_nAmPm);
        const std::int32_t minute = IntegerValueOfText(form.m_strMinuteText);
        if (IsBlank(form.m_strHourText) || IsBlank(form.m_strMinuteText)
            || !IsClockTime(hour, minute)) {
            m_host.ShowMessage(SchedulingTexts::kNoSuchStartTime);
            return false;
        }
        const auto now = m_clock.Now();
        start = now ? EntryStart::NextAt(*now, hour, minute) : EntryStart::Now();
    } else {
        start = EntryStart::Now();
    }
    const AddressParseResult parsed =
        ParseDownloadAddress(form.m_strAddressText, kMaxListAddressLength);
    if (!parsed.accepted) {
        m_host.ShowMessage(parsed.rejection);
        return false;
    }
    const ChecksumParseResult checksum = ParseChecksum(form.m_strChecksumText);
    if (!checksum.accepted) {
        m_host.ShowMessage(checksum.rejection);
        return false;
    }
    retries = RetriesOfText(form.m_strRetriesText);
    return true;
}

bool DownloadListRunner::TakeUserPart(std::string &address, EntrySecrets &secrets)
{
    UserinfoSplit split = SplitUserinfo(address);
    if (split.refused) {
        m_host.ShowMessage(ListTexts::kUserPartRefused);
        return false;
    }
    if (split.credentials) {
        if (const std::optional<SiteOrigin> site = AddressOrigin(split.address)) {
            secrets.login = std::move(split.credentials);
            secrets.loginFor = *site;
        }
    }
    address = std::move(split.address);
    return true;
}

bool DownloadListRunner::Seal(const EntrySecrets &secrets, ListEntry &entry)
{
    if (secrets.Empty())
        return true;
    std::optional<std::string> sealed =
        m_protector ? SealEntrySecrets(*m_protector, secrets) : std::nullopt;
    if (!sealed)
        return false;
    entry.sealedSecrets = std::move(*sealed);
    return true;
}

std::shared_ptr<const EntrySecrets> DownloadListRunner::OpenSecrets(
    const ListEntry &entry, bool &lost) const
{
    if (entry.sealedSecrets.empty())
        return nullptr;
    std::optional<EntrySecrets> secrets =
        m_protector ? OpenEntrySecrets(*m_protector, entry.sealedSecrets) : std::nullopt;
    lost = !secrets;
    if (!secrets)
        return nullptr;
    return std::make_shared<const EntrySecrets>(std::move(*secrets));
}

bool DownloadListRunner::AddEntry(const JobFormValues &typed)
{
    JobFormValues form = typed;
    EntrySecrets secrets;
    if (!TakeUserPart(form.m_strAddressText, secrets))
        return false;
    ListEntry entry;
    if (!CheckEntry(form, entry.start, entry.retriesLeft))
        return false;
    entry.id = ListEntry::NewId();
    entry.address = form.m_strAddressText;
    entry.checksum = form.m_strChecksumText;
    entry.findChecksum = form.m_bFindChecksum;
    if (!Seal(secrets, entry)) {
        m_report.AddReportLine(ListTexts::SecretsNotSealedLine(entry.address));
        return false;
    }
    if (!RoomFor({entry}))
        return false;
    m_list.entries.push_back(std::move(entry));
    Changed();
    Advance();
    return true;
}

bool DownloadListRunner::AddEntries(const JobFormValues &first,
    const std::vector<std::string> &followers, const std::vector<std::string> &checksums)
{
    std::vector<ListEntry> entries(1 + followers.size());
    if (!CheckEntry(first, entries[0].start, entries[0].retriesLeft))
        return false;
    entries[0].address = first.m_strAddressText;
    entries[0].whenDone = first.m_whenDone;
    entries[0].checksum = first.m_strChecksumText;
    entries[0].findChecksum = first.m_bFindChecksum;
    for (ListEntry &entry : entries)
        entry.id = ListEntry::NewId();
    for (std::size_t index = 0; index < followers.size(); ++index) {
        JobFormValues form = first;
        form.m_strAddressText = followers[index];
        form.m_strChecksumText = index < checksums.size() ? checksums[index] : std::string();
        form.m_bNow = true;
        ListEntry &entry = entries[index + 1];
        if (!CheckEntry(form, entry.start, entry.retriesLeft))
            return false;
        entry.address = followers[index];
        entry.checksum = form.m_strChecksumText;
        entry.findChecksum = form.m_bFindChecksum;
        entry.start = EntryStart::AfterPrevious();
    }
    if (!RoomFor(entries))
        return false;
    m_list.entries.insert(m_list.entries.end(), entries.begin(), entries.end());
    Changed();
    Advance();
    return true;
}

std::size_t DownloadListRunner::AddAfterPrevious(const std::vector<std::string> &addresses)
{
    std::size_t added = 0;
    for (const std::string &address : addresses) {
        if (AddOneAfterPrevious(address, {}))
            ++added;
    }
    if (added != 0) {
        Changed();
        Advance();
    }
    return added;
}

bool DownloadListRunner::AddHandedOver(const std::string &address, EntrySecrets secrets)
{
    if (!AddOneAfterPrevious(address, std::move(secrets)))
        return false;
    Changed();
    Advance();
    return true;
}

bool DownloadListRunner::AddOneAfterPrevious(std::string address, EntrySecrets secrets)
{
    if (!TakeUserPart(address, secrets))
        return false;
    JobFormValues form;
    form.m_strAddressText = address;
    form.m_bNow = true;
    form.m_strRetriesText = kDefaultRetries;
    ListEntry entry;
    if (!CheckEntry(form, entry.start, entry.retriesLeft))
        return false;
    entry.id = ListEntry::NewId();
    entry.address = address;
    entry.start = EntryStart::AfterPrevious();
    if (!Seal(secrets, entry)) {
        m_report.AddReportLine(ListTexts::SecretsNotSealedLine(address));
        return false;
    }
    if (!RoomFor({entry}))
        return false;
    m_list.entries.push_back(std::move(entry));
    return true;
}

bool DownloadListRunner::RoomFor(const std::vector<ListEntry> &added)
{
    if (!m_file)
        return true;
    DownloadList grown = m_list;
    grown.entries.insert(grown.entries.end(), added.begin(), added.end());
    if (m_file->Fits(grown))
        return true;
    for (const ListEntry &entry : added)
        m_report.AddReportLine(ListTexts::ListTooLargeLine(entry.address));
    return false;
}

bool DownloadListRunner::ChangeStart(std::size_t index, const JobFormValues &form)
{
    if (index >= m_list.entries.size())
        return false;
    const EntryState state = m_list.entries[index].state;
    // The entry in the form may get another start while it still waits for its time.
    const bool inForm =
        m_list.entries[index].IsLoadedHere() && m_job.m_bWaiting && !m_job.m_bRunning;
    if (state != EntryState::Waiting && !inForm)
        return false;
    JobFormValues checked = form;
    checked.m_strAddressText = m_list.entries[index].address;
    EntryStart start;
    std::int32_t retries = 0;
    if (!CheckEntry(checked, start, retries))
        return false;
    if (inForm) {
        if (!m_scheduler.WithdrawWaitingJob())
            return false;
        m_list.entries[index].state = EntryState::Waiting;
    }
    m_list.SetStart(index, start);
    m_list.entries[index].missedStart = false;
    Changed();
    // Back into the form with its new start.
    Advance();
    return true;
}

bool DownloadListRunner::Remove(std::size_t index)
{
    // The entry in the form may go too while it still waits for its start time: the job is
    // taken back first, and the next entry comes into the form.
    const bool inForm = index < m_list.entries.size() && m_list.entries[index].IsLoadedHere()
        && m_job.m_bWaiting && !m_job.m_bRunning;
    if (inForm) {
        if (!m_scheduler.WithdrawWaitingJob())
            return false;
        m_list.entries[index].state = EntryState::Waiting;
    }
    if (!m_list.Remove(index))
        return false;
    Changed();
    // The next entry comes into the form, or, the last held entry gone, the list has ended.
    Advance();
    return true;
}

bool DownloadListRunner::MoveUp(std::size_t index)
{
    if (!m_list.MoveUp(index))
        return false;
    Changed();
    return true;
}

bool DownloadListRunner::MoveDown(std::size_t index)
{
    if (!m_list.MoveDown(index))
        return false;
    Changed();
    return true;
}

std::optional<std::size_t> DownloadListRunner::Retry(std::size_t index)
{
    const auto retried = m_list.Retry(index);
    if (!retried)
        return std::nullopt;
    const std::uint64_t id = m_list.entries[*retried].id;
    Changed();
    Advance();
    return m_list.IndexOf(id);
}

void DownloadListRunner::ClearFinished()
{
    if (m_list.ClearFinished() != 0)
        Changed();
}

void DownloadListRunner::StopList()
{
    if (!m_list.held) {
        m_list.held = true;
        Changed();
    }
    if (m_list.Loaded())
        m_scheduler.OnCancelJob();
}

void DownloadListRunner::StartList()
{
    if (!m_list.held)
        return;
    m_list.held = false;
    Changed();
    Advance();
}

void DownloadListRunner::SetNight(const ListNight &night)
{
    if (m_list.night == night)
        return;
    m_list.night = night;
    Changed();
}

bool DownloadListRunner::PutBackLoaded()
{
    const auto loaded = m_list.Loaded();
    if (!loaded)
        return false;
    const std::int32_t spent =
        std::max<std::int32_t>(0, static_cast<std::int32_t>(m_job.m_nAttempt) - 1);
    m_scheduler.PutBackJob();
    m_job.m_nAttempt = 0;
    ListEntry &entry = m_list.entries[*loaded];
    entry.state = EntryState::Waiting;
    entry.runner = {};
    // The attempt that was cut short spends no retry.
    entry.retriesLeft = std::max(0, m_retriesAtLoad - spent);
    m_putBack = entry.id;
    Changed();
    Advance();
    return true;
}

bool DownloadListRunner::LoadedEntryOutlivesExit() const
{
    const auto loaded = m_list.Loaded();
    return loaded && m_list.entries[*loaded].id != m_formJobId;
}

void DownloadListRunner::OnConfirmedExit()
{
    const auto loaded = m_list.Loaded();
    // A list entry stays in the form's state in the file: the next start takes it up again,
    // from the checkpoint its attempt makes as the exit cancels it.
    if (!loaded || LoadedEntryOutlivesExit())
        return;
    m_list.entries[*loaded].state = EntryState::Cancelled;
    Changed();
}

std::string DownloadListRunner::StartText(const EntryStart &start)
{
    switch (start.kind) {
    case EntryStart::Kind::Now:
        return ListTexts::kStartNow;
    case EntryStart::Kind::AfterPrevious:
        return ListTexts::kStartAfterPrevious;
    case EntryStart::Kind::At:
        break;
    }
    return StartTime::Text(start.hour, start.minute);
}

void DownloadListRunner::Advance()
{
    if (m_list.Loaded())
        return;
    if (m_putBack && !m_workers.IsWorkerAlive())
        KeepPutBackPart();
    const auto next = m_list.held ? std::nullopt : m_list.NextWaiting();
    if (next) {
        // The last job's worker still reads the job's texts, or the night holds the entry: the
        // tick tries again.
        if (m_workers.IsWorkerAlive() || !m_hooks.mayLoad(m_list.entries[*next])) {
            if (!m_loadPending && m_host.StartTimer())
                m_loadPending = true;
            return;
        }
        if (m_loadPending) {
            m_loadPending = false;
            m_host.StopTimer();
        }
        Load(*next);
        return;
    }
    if (m_loadPending) {
        m_loadPending = false;
        m_host.StopTimer();
    }
    EndOfList();
}

void DownloadListRunner::KeepPutBackPart()
{
    const auto index = m_list.IndexOf(*m_putBack);
    m_putBack.reset();
    if (!index || m_list.entries[*index].state != EntryState::Waiting)
        return;
    KeepPartName(m_list.entries[*index]);
    Changed();
}

void DownloadListRunner::KeepPartName(ListEntry &entry) const
{
    // Only the part file's name and the FTP server's way with a restart: the part file's
    // checkpoint record says the rest.
    entry.resume = {};
    entry.resume.partFile.partName = m_job.m_resume.partFile.partName;
    entry.resume.restIgnored = m_job.m_resume.restIgnored;
}

void DownloadListRunner::Load(std::size_t index)
{
    // Taken in the list's file first: another program that shares the file may have started
    // it meanwhile, and then it is that program's.
    const std::uint64_t id = m_list.entries[index].id;
    m_list.entries[index].state = EntryState::Loaded;
    m_list.entries[index].runner = EntryRunner::ThisProcess();
    Changed();
    const auto claimed = m_list.IndexOf(id);
    if (!claimed || !m_list.entries[*claimed].IsLoadedHere()) {
        Advance();
        return;
    }
    index = *claimed;
    m_list.entries[index].state = EntryState::Waiting;
    ListEntry &entry = m_list.entries[index];
    JobRequest request = RequestOf(entry, m_clock.Now());
    bool secretsLost = false;
    request.secrets = OpenSecrets(entry, secretsLost);
    m_hooks.showInForm(request);
    m_scheduler.OnAcceptJob(request);
    if (!m_job.m_bWaiting || !m_scheduler.TimerRunning()) {
        // Checked when it was added, so only a refused timer or a changed parser gets here:
        // the entry fails rather than hold up the list for ever.
        entry.state = EntryState::Failed;
        Changed();
        return;
    }
    entry.state = EntryState::Loaded;
    entry.runner = EntryRunner::ThisProcess();
    m_retriesAtLoad = entry.retriesLeft;
    // Whether its FTP server ignored a restart is the entry's own; the rest of what to go on
    // from is the job's, or the part file's checkpoint record's (see RequestOf).
    if (entry.resume.HasPart() && entry.resume.restIgnored)
        m_job.m_resume.restIgnored = true;
    if (secretsLost)
        m_report.AddReportLine(
            ListTexts::SecretsNotOpenedLine(m_job.m_strFileName, m_job.m_strHost));
    if (entry.missedStart) {
        entry.missedStart = false;
        m_report.AddReportLine(
            SchedulingTexts::MissedStartLine(m_job.m_strFileName, m_job.m_strHost));
    }
    Changed();
}

void DownloadListRunner::EndOfList()
{
    const bool waits = static_cast<bool>(m_hooks.endQuestionWaits);
    // Held entries are still to run: the list has not ended.
    if (waits && m_list.CountWaiting() != 0)
        return;
    const bool ran = m_endedInRun != 0;
    m_endedInRun = 0;
    if (waits && !m_unsaved.empty()) {
        m_endQuestion.insert(m_endQuestion.end(), m_unsaved.begin(), m_unsaved.end());
        m_unsaved.clear();
        m_hooks.endQuestionWaits();
    } else if (!m_unsaved.empty()) {
        std::vector<Unsaved> unsaved;
        unsaved.swap(m_unsaved);
        std::vector<std::string> addresses;
        addresses.reserve(unsaved.size());
        for (const Unsaved &address : unsaved)
            addresses.push_back(address.address);
        if (m_host.AskYesNo(ListTexts::SaveAddressesQuestion(addresses))) {
            for (const Unsaved &address : unsaved)
                m_host.AppendURL(address.kind, address.address);
        }
    }
    if (ran)
        m_hooks.listEnded();
}

void DownloadListRunner::AnswerEndQuestion(bool save)
{
    std::vector<Unsaved> asked;
    asked.swap(m_endQuestion);
    if (!save)
        return;
    for (const Unsaved &address : asked)
        m_host.AppendURL(address.kind, address.address);
}

void DownloadListRunner::Changed()
{
    if (m_file && !m_file->SaveMerged(m_list)) {
        // Said once, not on every change that follows.
        if (!m_saveFailedSaid)
            m_report.AddReportLine(ListTexts::kListNotSaved);
        m_saveFailedSaid = true;
    } else {
        m_saveFailedSaid = false;
    }
    m_hooks.listChanged();
}

bool DownloadListRunner::SaveQuestionNow()
{
    if (!m_justEnded)
        return true;
    Unsaved ended = std::move(*m_justEnded);
    m_justEnded.reset();
    // Entries held by Stop List are still to come where the question waits for the list's end.
    const bool more = (!m_list.held || m_hooks.endQuestionWaits) && m_list.NextWaiting();
    // A job that ran alone is asked about as ever.
    if (!more && m_unsaved.empty() && m_endedInRun == 1)
        return true;
    m_unsaved.push_back(std::move(ended));
    return false;
}

bool DownloadListRunner::MoreJobsFollow() const
{
    return !m_list.held && m_list.CountWaiting() != 0;
}

bool DownloadListRunner::KeepOwnLinkUp() const
{
    if (m_list.held)
        return false;
    // The entry that ends is still in the form: the next one is the first waiting one below.
    const auto next = m_list.NextWaiting();
    const auto now = m_clock.Now();
    return next && now && m_list.entries[*next].start.IsDue(*now);
}

std::optional<DownloadFolder> DownloadListRunner::FolderForStartingJob()
{
    const auto loaded = m_list.Loaded();
    if (loaded && !m_list.entries[*loaded].folder.path.empty())
        return m_list.entries[*loaded].folder;
    std::optional<DownloadFolder> folder = m_host.FolderForStartingJob();
    if (loaded && folder) {
        m_list.entries[*loaded].folder = *folder;
        Changed();
    }
    return folder;
}

void DownloadListRunner::JobEnded(JobOutcome outcome)
{
    const auto loaded = m_list.Loaded();
    if (!loaded)
        return;
    ListEntry &entry = m_list.entries[*loaded];
    switch (outcome) {
    case JobOutcome::Succeeded:
        entry.state = EntryState::Done;
        entry.savedName = m_job.SavedFileName();
        entry.verifiedBy = m_job.m_verifiedBy;
        break;
    case JobOutcome::Failed:
        entry.state = EntryState::Failed;
        entry.checksumMismatch = m_job.m_bChecksumMismatch != 0;
        m_justEnded = Unsaved {kListFailed, entry.address};
        break;
    case JobOutcome::Cancelled:
        entry.state = EntryState::Cancelled;
        m_justEnded = Unsaved {kListCancelled, entry.address};
        break;
    }
    // A failed or cancelled entry keeps what its last attempt left, and its secrets, for a
    // Retry; nothing of either is kept for a done one.
    entry.resume = outcome == JobOutcome::Succeeded ? ResumeState {} : m_job.m_resume;
    if (outcome == JobOutcome::Succeeded)
        entry.sealedSecrets.clear();
    ++m_endedInRun;
    Changed();
}

void DownloadListRunner::RetryStarting()
{
    const auto loaded = m_list.Loaded();
    if (!loaded)
        return;
    // The failed attempt has left its outcome and its part file, and the next one has not begun.
    ListEntry &entry = m_list.entries[*loaded];
    const std::int32_t spent = static_cast<std::int32_t>(m_job.m_nAttempt) - 1;
    entry.retriesLeft = std::max(0, m_retriesAtLoad - spent);
    KeepPartName(entry);
    Changed();
}
