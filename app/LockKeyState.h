#pragma once

#include <memory>

// Where the platform tells it, whether Caps Lock, Num Lock and Scroll Lock are on.
class LockKeyState
{
public:
    struct Locks
    {
        bool caps = false;
        bool num = false;
        bool scroll = false;
    };

    virtual ~LockKeyState() = default;

    // The current state, or false when it can't be read just now.
    virtual bool Read(Locks &locks) = 0;

    // The platform's reader, or nullptr where the platform does not tell (Wayland, offscreen).
    static std::unique_ptr<LockKeyState> ForPlatform();
};
