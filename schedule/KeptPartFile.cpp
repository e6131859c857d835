#include "schedule/KeptPartFile.h"

#include "schedule/CNimbDoc.h"
#include "schedule/ProgressReport.h"
#include "schedule/SchedulingTexts.h"

void ReportKeptPartFile(CNimbDoc &job, ProgressReport &report)
{
    if (job.m_partFile.partName.empty() || job.m_partFileReported.exchange(1) != 0)
        return;
    report.AddReportLine(SchedulingTexts::PartFileKeptLine(job.m_partFile.partName));
}
