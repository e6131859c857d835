#pragma once

#include <string>

// The "Progress Report": one line per event of the job, in the order in which lines were added.
class ProgressReport
{
public:
    virtual ~ProgressReport() = default;

    // Appends one line. Safe from any thread: called from the worker it is a synchronous
    // hand-over that returns once the line is in the report, so lines keep the order in which
    // they were added, whichever thread added them. Once the report is closing it returns at
    // once and the line is dropped: it never blocks a worker that outlives the window.
    virtual void AddReportLine(const std::string &line) = 0;

    // Removes every line. User-interface thread only.
    virtual void ClearReport() = 0;
};
