#pragma once

#include <atomic>
#include <cstdint>

// The user pressed Cancel while an attempt was running. Set to 1 only by the Cancel command, and
// only when the job's m_bRunning is set; cleared at every end of an attempt except the start
// check of a new one, and by the worker's socket waits when they act on it.
extern std::atomic<std::int32_t> g_bCancelRequest;
