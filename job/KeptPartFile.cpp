#include "job/KeptPartFile.h"

#include "job/CNimbDoc.h"
#include "job/JobReportTexts.h"
#include "job/ProgressReport.h"

void ReportKeptPartFile(CNimbDoc &job, ProgressReport &report)
{
    if (job.m_resume.partFile.partName.empty() || job.m_partFileReported.exchange(1) != 0)
        return;
    report.AddReportLine(SchedulingTexts::PartFileKeptLine(job.m_resume.partFile.partName));
}
