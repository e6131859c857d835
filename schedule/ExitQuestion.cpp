#include "schedule/ExitQuestion.h"

#include "job/CNimbDoc.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobStatusText.h"
#include "schedule/ListTexts.h"
#include "schedule/StartTime.h"

#include <algorithm>

namespace {

constexpr const char *kExitQuestion = "You are about to exit Dawnfetch.";
constexpr const char *kFormJobCancelled = "If you have scheduled a download, it will be cancelled";
constexpr const char *kLineBreak = "\r\r\n";

std::string LoadedEntryText(const ExitState &state)
{
    if (!state.downloading)
        return state.fileName + " waits to start at "
            + StartTime::Text(state.startHour, state.startMinute);
    std::string text = state.fileName + " is downloading";
    if (state.expected > 0) {
        const std::int64_t percent =
            std::max<std::int64_t>(0, JobStatusText::Percent(state.bytes, state.expected));
        text += " (" + std::to_string(percent) + "%)";
    }
    return text;
}

} // namespace

ExitState ExitStateOf(const DownloadListRunner &list, const CNimbDoc &job)
{
    ExitState state;
    state.listEntryLoaded = list.LoadedEntryOutlivesExit();
    state.waiting = list.List().CountWaiting();
    if (!state.listEntryLoaded)
        return state;
    state.downloading = job.m_bRunning != 0 || job.m_bStartNow != 0;
    state.fileName = job.m_strFileName;
    state.bytes = job.m_nBytesReceived.load();
    state.expected = job.m_nBytesExpected.load();
    state.startHour = job.m_nStartHour;
    state.startMinute = job.m_nStartMinute;
    return state;
}

std::string ExitQuestion(const ExitState &state)
{
    std::string question = kExitQuestion;
    question += kLineBreak;
    if (!state.listEntryLoaded) {
        question += kFormJobCancelled;
        if (state.waiting != 0)
            question += kLineBreak + ListTexts::StayInListSentence(state.waiting);
        return question;
    }
    question += LoadedEntryText(state);
    if (state.waiting == 0)
        return question + ". It goes on at the next start.";
    question += "; " + std::to_string(state.waiting)
        + (state.waiting == 1 ? " more waits in the list." : " more wait in the list.");
    return question + " They go on at the next start.";
}
