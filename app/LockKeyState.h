#pragma once

#include <functional>
#include <memory>

// Where the platform tells it, whether Caps Lock, Num Lock and Scroll Lock are on, and when that
// changes.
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

    // From now on `changed` runs on the user-interface thread, from its event loop, each time the
    // platform tells of a change of the lock keys; Read then gives the new state. Nothing is
    // polled: between changes the program is not woken.
    virtual void OnChange(std::function<void()> changed) = 0;

    // The platform's reader, or nullptr where the platform does not tell (Wayland, offscreen).
    static std::unique_ptr<LockKeyState> ForPlatform();
};
