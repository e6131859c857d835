#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What pppd prints while it dials. With updetach pppd writes its messages to its output until it
// detaches, one a line. Of them one matters here: "Using interface NAME", which names the network
// interface of the link and so the pid file, run/NAME.pid, in which pppd records the process that
// holds it. The text comes in pieces, as it is read, cut anywhere.
class PppdMessages
{
public:
    // The longest interface name the kernel takes.
    static constexpr std::size_t kMaxInterfaceName = 15;
    // A longer line is not looked at; pppd's own lines are far shorter.
    static constexpr std::size_t kMaxLineLength = 1024;

    void Add(std::string_view piece);
    // The interface named by the first complete "Using interface" line, or empty. pppd prints
    // that line once; a name that could lead out of the run folder, or that is no interface
    // name, is not taken, and no later line takes its place.
    const std::string &Interface() const { return m_interface; }

private:
    void TakeLine(std::string_view line);

    std::string m_line;
    bool m_lineTooLong = false;
    bool m_named = false; // a "Using interface" line has been seen
    std::string m_interface;
};
