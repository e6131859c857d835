#include "app/cli/ProgressLine.h"

#include <cstdio>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool ContinuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// `text` cut to its first `most` characters (UTF-8), and how many it has then.
std::string FirstCharacters(const std::string &text, std::size_t most, std::size_t &count)
{
    count = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (ContinuesCharacter(text[at]))
            continue;
        if (count == most)
            return text.substr(0, at);
        ++count;
    }
    return text;
}

} // namespace

ProgressLine::ProgressLine(std::ostream *terminal, Columns columns)
    : m_terminal(terminal)
    , m_columns(std::move(columns))
{ }

std::ostream *ProgressLine::StandardErrorTerminal()
{
    return ::isatty(STDERR_FILENO) == 1 ? &std::cerr : nullptr;
}

int ProgressLine::StandardErrorColumns()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void ProgressLine::Show(const std::string &text, std::chrono::steady_clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (!m_terminal)
        return;
    if (text.empty()) {
        ClearLocked();
        return;
    }
    // The last column stays free: a line that fills the width moves some terminals' cursor to
    // the next line, where the next rewrite would begin.
    const int columns = m_columns ? m_columns() : 0;
    const std::size_t room =
        static_cast<std::size_t>(columns > 1 ? columns - 1 : kDefaultColumns - 1);
    std::size_t characters = 0;
    const std::string line = FirstCharacters(text, room, characters);
    if (line == m_shown || (m_written && now - m_lastWritten < kRewriteInterval))
        return;
    // Spaces over what is left of a longer line before it.
    const std::size_t cover = m_shownCharacters > characters ? m_shownCharacters - characters : 0;
    *m_terminal << '\r' << line << std::string(cover, ' ');
    m_terminal->flush();
    m_shown = line;
    m_shownCharacters = characters;
    m_lastWritten = now;
    m_written = true;
}

void ProgressLine::Clear()
{
    const std::lock_guard lock(m_mutex);
    ClearLocked();
}

void ProgressLine::WriteLine(std::ostream &stream, const std::string &line)
{
    const std::lock_guard lock(m_mutex);
    ClearLocked();
    stream << line << std::endl;
}

void ProgressLine::ClearLocked()
{
    if (!m_terminal || m_shown.empty())
        return;
    *m_terminal << '\r' << std::string(m_shownCharacters, ' ') << '\r';
    m_terminal->flush();
    m_shown.clear();
    m_shownCharacters = 0;
}
