#pragma once

#include <cstdint>

// Handle of a dial-up connection the program dialled; kNoRasConn stands for none.
using RasConnHandle = std::intptr_t;
inline constexpr RasConnHandle kNoRasConn = 0;
