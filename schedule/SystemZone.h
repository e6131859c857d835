#pragma once

#include "schedule/LocalZone.h"

// The process's own time zone, as the C library reads it (TZ, else /etc/localtime).
class SystemZone final : public LocalZone
{
public:
    std::int64_t OffsetSeconds(std::int64_t utcSeconds) const override;
};
