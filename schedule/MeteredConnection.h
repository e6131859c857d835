#pragma once

#include <cstdint>
#include <optional>

// Whether the machine's connection costs by the byte, as the system's network service says:
// NetworkManager's Metered value (0 unknown, 1 yes, 2 no, 3 guessed yes, 4 guessed no), none
// when no service answers. The platform's service stands behind it. The thread that made it.
class MeteredConnection
{
public:
    virtual ~MeteredConnection() = default;

    virtual std::optional<std::uint32_t> Metered() = 0;
};
