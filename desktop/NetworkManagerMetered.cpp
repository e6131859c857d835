/*
 * Reads one NetworkManager property per call over a connection kept between calls, and passes the
 * number on uninterpreted.
 */
#include "desktop/NetworkManagerMetered.h"

#include <chrono>

namespace {

constexpr const char *kService = "org.freedesktop.NetworkManager";
constexpr const char *kPath = "/org/freedesktop/NetworkManager";

} // namespace

NetworkManagerMetered::NetworkManagerMetered(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

std::optional<std::uint32_t> NetworkManagerMetered::Metered()
{
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    if (!m_bus)
        return std::nullopt;
    const std::optional<BusValue> value = m_bus->GetProperty(
        kService, kPath, kService, "Metered", std::chrono::milliseconds(kCallTimeoutMs));
    // Only an unsigned 32-bit value is accepted; a failed read or another type gives none, which
    // is not the same as 0.
    const auto *number = value ? std::get_if<std::uint32_t>(&*value) : nullptr;
    if (!number)
        return std::nullopt;
    return *number;
}
