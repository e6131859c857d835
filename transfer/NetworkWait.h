#pragma once

#include <chrono>

class CNimbDoc;
class ProgressReport;
struct WorkerEnvironment;

// The longest an attempt waits for the network before it goes on all the same.
inline constexpr std::chrono::minutes kNetworkWaitLimit {30};

// Before an attempt over a direct connection connects: while the network service says the
// machine is offline, waits for it (m_bWaitingForNetwork set meanwhile, one report line when the
// wait begins), acting at once on a change and asking again every timings.networkCheck, for at
// most kNetworkWaitLimit; then the attempt goes on as it would have. Where no network service
// answers it returns at once. No retry is spent on the wait. False when the job was cancelled
// during it; the attempt has then ended (EndAttempt as Silent). Worker thread.
bool WaitForNetwork(CNimbDoc &job, ProgressReport &report, const WorkerEnvironment &environment);
