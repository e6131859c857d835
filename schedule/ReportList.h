#pragma once

#include "job/ProgressReport.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A progress report kept as a list of lines in memory, with an optional listener that hears of
// every line as it is appended (the terminal program prints from it).
class ReportList final : public ProgressReport
{
public:
    using Listener = std::function<void(const std::string &line)>;

    ReportList() = default;
    // `listener` runs on the adding thread, under the list's lock, so listeners hear lines in
    // order. It must not add lines itself.
    explicit ReportList(Listener listener);

    void AddReportLine(const std::string &line) override;
    void ClearReport() override;

    // Stops taking lines: later lines are dropped, at once.
    void Close();

    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    Listener m_listener;
    bool m_closed = false;
};
