#pragma once

class CNimbDoc;
class ProgressReport;
class RemoteAccess;
class SettingsStore;

// The link stage of a download attempt, run on the worker thread before any socket is opened.
//
// With "isDialUp" "YES" and an entry in "Connection" it dials that entry with the "UserName" and
// "Password" settings, unless a dial-up connection is already up; a connection it dials is
// recorded in `job` (m_hRasConn, m_bDialed) for whoever hangs it up later. A connection the
// program did not dial is never recorded. The dial blocks the caller until it has finished, or
// until the job is cancelled, which stops it at once.
//
// Returns true when the attempt may go on. Returns false when the attempt has ended here: after
// a failure (its line added, then EndAttempt as Retryable) or a cancel during the dial (no line,
// EndAttempt as Silent).
bool BringUpLink(
    CNimbDoc &job, ProgressReport &report, const SettingsStore &settings, RemoteAccess &ras);

// Whether the settings have the attempt dial up ("isDialUp" "YES" with an entry in
// "Connection"); otherwise the connection is direct.
bool DialsUp(const SettingsStore &settings);
