#pragma once

#include "schedule/PowerService.h"

#include <string>

// The AM/PM group of the form: the index of the chosen button.
inline constexpr int kAmPmAm = 0;
inline constexpr int kAmPmPm = 1;
inline constexpr int kAmPmNone = -1;

// The scheduling form's values as they stood in its boxes at the last OK. The window and the
// terminal program each fill one and hand it to the OK command.
struct JobFormValues
{
    std::string m_strAddressText;
    std::string m_strHourText;
    std::string m_strMinuteText;
    int m_nAmPm = kAmPmAm; // kAmPmAm, kAmPmPm or kAmPmNone
    bool m_bNow = false;
    // A download list entry's "after the one before" (the form has no such box): it starts as
    // soon as the entry above it has ended, whatever " Now" and the time say.
    bool m_bAfterPrevious = false;
    std::string m_strRetriesText = "3";
    // The checksum typed for the file (ParseChecksum): empty for none.
    std::string m_strChecksumText;
    // "Look for a checksum file": a published sums file beside the file is looked for too.
    bool m_bFindChecksum = false;
    // What the computer does once the job is done; it applies to the job accepted with it only.
    WhenDone m_whenDone = WhenDone::Nothing;
};
