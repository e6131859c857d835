#pragma once

class CNimbDoc;
class ProgressReport;

// At the end of a job that did not succeed (cancelled, or failed for good): says in the report
// which part file on the Desktop holds what arrived, when its last attempt kept one. Said once
// for the job, whichever of the worker thread and the user-interface thread comes first
// (m_partFileReported); either may call it.
void ReportKeptPartFile(CNimbDoc &job, ProgressReport &report);
