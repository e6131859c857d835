#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CNimbDoc;
class DownloadListRunner;

// What the program's exit leaves behind, as the exit question tells it.
struct ExitState
{
    // A list entry (not a job the user accepted on the form) is in the form: it outlives the
    // exit and goes on at the next start.
    bool listEntryLoaded = false;
    // It is downloading (else it waits for its start time).
    bool downloading = false;
    std::string fileName;
    std::int64_t bytes = 0;
    std::int64_t expected = -1; // -1: not known
    std::int32_t startHour = 0; // 24-hour clock
    std::int32_t startMinute = 0;
    // The entries that wait in the list besides it.
    std::size_t waiting = 0;
};

// The state of `list` and its job at this moment.
ExitState ExitStateOf(const DownloadListRunner &list, const CNimbDoc &job);

// The exit question: with a list entry in the form, what runs and what stays ("setup.iso is
// downloading (45%); 2 more wait in the list. They go on at the next start."); else the
// question that says a job accepted on the form is cancelled, and how many entries stay.
std::string ExitQuestion(const ExitState &state);
