#include "tests/support/servers/LogFile.h"

#include <fstream>
#include <sstream>
#include <thread>

std::vector<std::string> ReadLogLines(const std::filesystem::path &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> WaitForLogLines(const std::filesystem::path &path, std::size_t atLeast,
    const std::function<bool(const std::string &)> &keep, std::chrono::milliseconds timeout)
{
    constexpr std::chrono::milliseconds kPoll {20};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<std::string> kept;
        for (const std::string &line : ReadLogLines(path)) {
            if (keep(line))
                kept.push_back(line);
        }
        if (kept.size() >= atLeast || std::chrono::steady_clock::now() >= deadline)
            return kept;
        std::this_thread::sleep_for(kPoll);
    }
}

std::string LogTail(const std::filesystem::path &path, std::size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(no " + path.filename().string() + ")";
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.size() > maxBytes)
        text = "…" + text.substr(text.size() - maxBytes);
    return text;
}
