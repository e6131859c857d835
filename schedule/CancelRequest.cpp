#include "schedule/CancelRequest.h"

std::atomic<std::int32_t> g_bCancelRequest {0};
