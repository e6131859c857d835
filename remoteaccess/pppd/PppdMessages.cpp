#include "remoteaccess/pppd/PppdMessages.h"

#include <algorithm>

namespace {

constexpr std::string_view kUsingInterface = "Using interface ";

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-' || c == '.';
}

// A name such as "ppp0" or one given with pppd's ifname option: letters, digits, '_', '-' and '.',
// starting with a letter or digit, so that run/NAME.pid stays a file of the run folder.
bool IsInterfaceName(std::string_view name)
{
    return !name.empty() && name.size() <= PppdMessages::kMaxInterfaceName && name[0] != '.'
        && name[0] != '-' && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

} // namespace

void PppdMessages::Add(std::string_view piece)
{
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        if (!m_lineTooLong && m_line.size() + part.size() <= kMaxLineLength)
            m_line.append(part);
        else
            m_lineTooLong = true;
        if (end == std::string_view::npos)
            return;
        if (!m_lineTooLong)
            TakeLine(m_line);
        m_line.clear();
        m_lineTooLong = false;
        piece.remove_prefix(end + 1);
    }
}

void PppdMessages::TakeLine(std::string_view line)
{
    if (m_named || !line.starts_with(kUsingInterface))
        return;
    m_named = true;
    line.remove_prefix(kUsingInterface.size());
    if (IsInterfaceName(line))
        m_interface = line;
}
