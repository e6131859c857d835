/*
 * Turns a list entry back into the texts and ticks of the form's boxes, with its start split into
 * now, after the previous entry, or a time of day.
 */
#include "schedule/ListEntryForm.h"

#include <cstdio>

JobFormValues EntryFormValues(const ListEntry &entry)
{
    JobFormValues values;
    values.m_strAddressText = entry.address;
    values.m_strRetriesText = std::to_string(entry.retriesLeft);
    values.m_strChecksumText = entry.checksum;
    values.m_bFindChecksum = entry.findChecksum;
    const EntryStart &start = entry.start;
    values.m_bNow = start.kind == EntryStart::Kind::Now;
    values.m_bAfterPrevious = start.kind == EntryStart::Kind::AfterPrevious;
    if (start.kind == EntryStart::Kind::At) {
        char minute[8];
        std::snprintf(minute, sizeof minute, "%02d", static_cast<int>(start.minute));
        // Hours 0 and 12 both leave remainder 0 and read 12: 0:05 becomes 12, 05, AM, and 13:05
        // becomes 1, 05, PM.
        values.m_strHourText = std::to_string(start.hour % 12 == 0 ? 12 : start.hour % 12);
        values.m_strMinuteText = minute;
        values.m_nAmPm = start.hour < 12 ? kAmPmAm : kAmPmPm;
    }
    return values;
}
