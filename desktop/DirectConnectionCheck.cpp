#include "desktop/DirectConnectionCheck.h"

#include "job/NetworkMonitor.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr std::uint32_t kRouteUp = 0x0001; // RTF_UP
constexpr std::uint32_t kRouteRefused = 0x0200; // RTF_REJECT
// The tables are small; a file bigger than this is no routing table.
constexpr std::streamsize kMaxTableBytes = std::streamsize {1024} * 1024;

std::string ReadTable(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(kMaxTableBytes), '\0');
    file.read(text.data(), kMaxTableBytes);
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

std::vector<std::string> Fields(const std::string &line)
{
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
        fields.push_back(word);
    return fields;
}

bool IsZeros(const std::string &hex)
{
    return !hex.empty() && hex.find_first_not_of('0') == std::string::npos;
}

// The flags in hexadecimal; none when the field is no number.
std::uint32_t Flags(const std::string &hex)
{
    std::uint32_t flags = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), flags, 16);
    return error == std::errc() && end == hex.data() + hex.size() ? flags : 0;
}

// A default route over this interface says the computer is online by itself.
bool CountsAsDirect(const std::string &interface)
{
    return interface != "lo" && !interface.starts_with("ppp");
}

} // namespace

DirectConnectionCheck::DirectConnectionCheck(NetworkMonitor *network, RouteTables tables)
    : m_network(network)
    , m_tables(std::move(tables))
{ }

bool DirectConnectionCheck::LooksConnected() const
{
    if (HasIpv4DefaultRoute(ReadTable(m_tables.ipv4))
        || HasIpv6DefaultRoute(ReadTable(m_tables.ipv6)))
        return true;
    if (!m_network)
        return false;
    const std::unique_ptr<NetworkMonitor::Watch> watch = m_network->Open();
    return watch && watch->Online().value_or(false);
}

bool DirectConnectionCheck::HasIpv4DefaultRoute(const std::string &table)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT, after a heading.
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() >= 8 && IsZeros(fields[1]) && IsZeros(fields[7])
            && (Flags(fields[3]) & kRouteUp) != 0 && CountsAsDirect(fields[0]))
            return true;
    }
    return false;
}

bool DirectConnectionCheck::HasIpv6DefaultRoute(const std::string &table)
{
    // Destination, its prefix length, source, its prefix length, next hop, metric, reference
    // count, use, flags, interface; no heading.
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 10 || !IsZeros(fields[0]) || !IsZeros(fields[1]))
            continue;
        const std::uint32_t flags = Flags(fields[8]);
        if ((flags & kRouteUp) != 0 && (flags & kRouteRefused) == 0 && CountsAsDirect(fields[9]))
            return true;
    }
    return false;
}
