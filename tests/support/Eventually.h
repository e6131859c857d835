#pragma once

#include <chrono>
#include <functional>

// Whether `condition` comes to hold within `within`, asked every few milliseconds: for what
// another thread or process does in its own time.
bool Eventually(const std::function<bool()> &condition,
    std::chrono::milliseconds within = std::chrono::seconds(10));
