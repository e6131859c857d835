/*
 * Checks that a report list keeps its lines in order whichever thread adds them, can be used again
 * after a clear, and ignores lines after Close(). Each worker is joined before the list is touched
 * again, which fixes the order.
 */
#include "schedule/ReportList.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ReportList, KeepsLinesInTheOrderTheyWereAdded)
{
    std::vector<std::string> heard;
    ReportList report([&](const std::string &line) { heard.push_back(line); });
    report.AddReportLine("one");
    std::thread worker([&] { report.AddReportLine("two"); });
    worker.join();
    report.AddReportLine("three");
    EXPECT_EQ(report.Lines(), (std::vector<std::string> {"one", "two", "three"}));
    // The callback heard each line once, the worker's included.
    EXPECT_EQ(heard, report.Lines());
}

TEST(ReportList, ClearEmptiesTheListAndLaterLinesStartAfresh)
{
    ReportList report;
    report.AddReportLine("old");
    report.ClearReport();
    report.AddReportLine("new");
    EXPECT_EQ(report.Lines(), std::vector<std::string> {"new"});
}

TEST(ReportList, DropsLinesOnceClosedWithoutBlocking)
{
    ReportList report;
    report.AddReportLine("before");
    report.Close();
    std::thread worker([&] { report.AddReportLine("after"); });
    // Would hang here if adding to a closed list blocked.
    worker.join();
    EXPECT_EQ(report.Lines(), std::vector<std::string> {"before"});
}
