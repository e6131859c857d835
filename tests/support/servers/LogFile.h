#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Reading the logs that the test servers write.

// The lines of the file, without their line ends; none when it can't be read.
std::vector<std::string> ReadLogLines(const std::filesystem::path &path);

// The lines for which keep is true, once there are at least atLeast of them, or what there is
// when timeout has passed. Servers write a log line when a request ends, which can be a moment
// after the client has seen the end of the response.
std::vector<std::string> WaitForLogLines(const std::filesystem::path &path, std::size_t atLeast,
    const std::function<bool(const std::string &)> &keep, std::chrono::milliseconds timeout);

// The last maxBytes of the file, for failure messages.
std::string LogTail(const std::filesystem::path &path, std::size_t maxBytes = 2000);
