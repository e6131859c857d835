#include "transfer/net/AttemptState.h"

#include <ctime>

std::atomic<const DownloadFile *> g_pDownloadFile {nullptr};
std::atomic<std::int64_t> g_tLastActivity {0};

std::int64_t SteadyMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
