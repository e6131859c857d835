#pragma once

#include <chrono>
#include <memory>
#include <optional>

// Whether the machine is online, as the system's network service knows it. An attempt over a
// direct connection asks before it connects and, while the answer is no, waits for a change.
// The platform's service stands behind it.
class NetworkMonitor
{
public:
    // One attempt's look at the network, made, used and dropped on that attempt's thread.
    class Watch
    {
    public:
        virtual ~Watch() = default;
        // Whether the service says the machine is online; none when it does not answer.
        virtual std::optional<bool> Online() = 0;
        // Waits until the service says the state changed, at most `most`.
        virtual void WaitForChange(std::chrono::milliseconds most) = 0;
    };

    virtual ~NetworkMonitor() = default;

    // A watch for the calling thread; nullptr where no network service answers. Any thread.
    virtual std::unique_ptr<Watch> Open() = 0;
};
