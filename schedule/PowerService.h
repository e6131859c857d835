#pragma once

#include "job/WhenDone.h"

#include <optional>

// The system's service that suspends the computer or powers it off. The platform's service
// stands behind it. User-interface thread only.
class PowerService
{
public:
    virtual ~PowerService() = default;

    // Whether the system lets this user do `action` (Suspend or PowerOff) now without asking
    // anyone; none when no service answers.
    virtual std::optional<bool> MayDo(WhenDone action) = 0;
    // Asks for it, never interactively; false when the service refuses or does not answer.
    virtual bool Do(WhenDone action) = 0;
};
