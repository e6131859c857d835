#pragma once

#include "tests/support/servers/ScriptStep.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A point in a ScriptedServer's script that a test waits for, so that it acts between two of the
// server's steps instead of after a guessed sleep:
//
//   ScriptCheckpoint requestRead;
//   ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"), requestRead.Step(), …});
//   … start the client …
//   ASSERT_TRUE(requestRead.AwaitPassed());
//   … act …
class ScriptCheckpoint
{
public:
    // The step that marks the point; it goes on at once.
    ScriptStep Step()
    {
        return ScriptStep::Call([this] {
            {
                std::lock_guard lock(m_mutex);
                m_passed = true;
            }
            m_changed.notify_all();
        });
    }

    // Waits until the server has passed the point; false when it does not within `timeout` (so
    // that a client that never gets so far fails the test instead of hanging it).
    bool AwaitPassed(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_passed; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_passed = false;
};
