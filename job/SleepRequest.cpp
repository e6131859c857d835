#include "job/SleepRequest.h"

std::atomic<std::int32_t> g_nSleepWriteOut {0};
std::atomic<std::int32_t> g_bWoke {0};
std::atomic<std::int32_t> g_bSleptThrough {0};
