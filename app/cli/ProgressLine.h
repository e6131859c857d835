#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

// The line under the report that says how the running download is going ("Downloading f.zip:
// 42% of 2.0 MB, 310 kB/s, about 6 seconds left"), rewritten in place on a terminal and cleared
// before any other line is written, so that the report stays as it would be without it. Where the
// line would go is not a terminal, nothing of it is written. Show runs on the program's own loop;
// WriteLine on any thread, each line whole.
class ProgressLine
{
public:
    // The line is rewritten at most this often.
    static constexpr std::chrono::milliseconds kRewriteInterval {250};
    // The width assumed when the terminal does not say.
    static constexpr int kDefaultColumns = 80;

    // The terminal's width in columns; 0 when it does not say.
    using Columns = std::function<int()>;

    // `terminal`: the terminal the line goes to; nullptr when there is none.
    ProgressLine(std::ostream *terminal, Columns columns);

    // Standard error when it is a terminal, else nullptr; and that terminal's width.
    static std::ostream *StandardErrorTerminal();
    static int StandardErrorColumns();

    // Shows `text` as the line (an empty text clears it), cut to the terminal's width. A text
    // that differs from the one shown waits while the line was written less than
    // kRewriteInterval before `now`.
    void Show(const std::string &text, std::chrono::steady_clock::time_point now);
    // Clears the line, leaving the cursor where it began.
    void Clear();
    // Writes `line` and a line break to `stream` (standard output or standard error) and flushes
    // it, the progress line cleared first. It shows again at the next Show.
    void WriteLine(std::ostream &stream, const std::string &line);

private:
    void ClearLocked();

    std::mutex m_mutex;
    std::ostream *m_terminal;
    Columns m_columns;
    std::string m_shown; // the text on the terminal; empty when the line is clear
    std::size_t m_shownCharacters = 0;
    std::chrono::steady_clock::time_point m_lastWritten {};
    bool m_written = false;
};
