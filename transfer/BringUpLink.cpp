#include "transfer/BringUpLink.h"

#include "job/CNimbDoc.h"
#include "job/HangUpOwnLink.h"
#include "job/JobReportTexts.h"
#include "job/ProgressReport.h"
#include "remoteaccess/RemoteAccess.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "text/Characters.h"
#include "transfer/AttemptEnd.h"

#include <string>

namespace {

constexpr const char *kHintSettings =
    "    Please go to \"Settings\" to enter your Internet Connection information.";
constexpr const char *kHintBestEffort =
    "    Until then...making the best effort to proceed with the download.";
constexpr const char *kNoEntryParamsText = "Undefined error getting dial-up entry parameters";
constexpr const char *kDialingLine = "Dialing the number";
constexpr const char *kCouldNotDial = "Could not dial, ";
constexpr const char *kSettingTooLong = "a dial-up setting is longer than 256 characters";

void AddHintLines(ProgressReport &report)
{
    report.AddReportLine(kHintSettings);
    report.AddReportLine(kHintBestEffort);
}

// The failure line of the attempt.
std::string AttemptLine(const CNimbDoc &job, const std::string &message)
{
    return SchedulingTexts::AttemptFailureLine(job.m_strFileName, job.m_strHost, message);
}

// Ends the attempt as a retryable failure whose line has been added.
bool EndFailedAttempt(CNimbDoc &job)
{
    EndAttempt(job, Outcome::Retryable);
    return false;
}

} // namespace

bool DialsUp(const SettingsStore &settings)
{
    using namespace SettingsKeys;
    return IsSwitchOn(settings.ReadString(kSectionProduct, kIsDialUp))
        && !settings.ReadString(kSectionProduct, kConnection).empty();
}

bool BringUpLink(
    CNimbDoc &job, ProgressReport &report, const SettingsStore &settings, RemoteAccess &ras)
{
    using namespace SettingsKeys;

    const std::string isDialUp = settings.ReadString(kSectionProduct, kIsDialUp);
    if (isDialUp.empty()) {
        AddHintLines(report);
        return true;
    }
    if (!IsSwitchOn(isDialUp))
        return true;

    const std::string connection = settings.ReadString(kSectionProduct, kConnection);
    const std::string userName = settings.ReadString(kSectionProduct, kUserName);
    const std::string password = settings.ReadProtectedString(kSectionProduct, kPassword);
    if (connection.empty()) {
        AddHintLines(report);
        return true;
    }
    // The dial parameters hold at most kRasMaxText characters each, counted as the connection
    // dialog counts them; a longer setting would be cut, and a cut entry name or password dials
    // the wrong thing.
    if (CountCharacters(connection) > kRasMaxText || CountCharacters(userName) > kRasMaxText
        || CountCharacters(password) > kRasMaxText) {
        report.AddReportLine(AttemptLine(job, std::string(kCouldNotDial) + kSettingTooLong));
        return EndFailedAttempt(job);
    }

    RasDialParams params;
    params.entryName = connection;
    bool passwordSaved = false;
    const std::uint32_t entryResult = ras.GetEntryDialParams(params, passwordSaved);
    if (entryResult != kRasSuccess) {
        std::string text;
        if (ras.GetErrorString(entryResult, text) != kRasSuccess)
            text = kNoEntryParamsText;
        report.AddReportLine(text);
        return EndFailedAttempt(job);
    }
    params.userName = userName;
    params.password = password;

    // A count that can't be had counts as no connection: dialling is then the better guess.
    std::uint32_t connections = 0;
    if (ras.EnumConnections(connections) != kRasSuccess)
        connections = 0;
    if (connections > 0)
        return true;

    report.AddReportLine(kDialingLine);
    job.m_hRasConn = kNoRasConn;
    job.m_bDialed = 1;
    RasConnHandle handle = kNoRasConn;
    const std::uint32_t dialResult =
        ras.Dial(params, handle, [&job] { return job.m_bCancelled != 0; });
    job.m_hRasConn = handle;

    // A Cancel has stopped the dial at once. A link that came up all the same is hung up here.
    if (job.m_bCancelled) {
        HangUpCancelledDial(job, ras, handle);
        EndAttempt(job, Outcome::Silent);
        return false;
    }
    if (dialResult != kRasSuccess) {
        if (handle != kNoRasConn)
            ras.HangUp(handle);
        std::string text;
        if (ras.GetErrorString(dialResult, text) != kRasSuccess)
            text.clear();
        report.AddReportLine(AttemptLine(job, kCouldNotDial + text));
        job.m_bDialed = 0;
        return EndFailedAttempt(job);
    }
    return true;
}
