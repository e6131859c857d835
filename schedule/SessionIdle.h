#pragma once

#include <optional>

// Whether the user's session is idle (nobody at the keyboard), as the system's login service
// says; none when it does not answer. The platform's service stands behind it. The thread that
// made it.
class SessionIdle
{
public:
    virtual ~SessionIdle() = default;

    virtual std::optional<bool> Idle() = 0;
};
