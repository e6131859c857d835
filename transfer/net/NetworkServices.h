#pragma once

#include "transfer/net/AttemptState.h"
#include "transfer/net/ServerAddress.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the connections of an attempt reach outside the program: the name look-up, and the
// clock the stagger between a server's addresses is measured by. Tests name the addresses a
// name has, and move the clock themselves.
struct NetworkServices
{
    // Every address of a name (see LookUpName); called on a thread of its own.
    std::function<std::vector<ServerAddress>(const std::string &name)> lookUpName = LookUpName;
    // Milliseconds of a steady clock.
    std::function<std::int64_t()> steadyClock = SteadyMilliseconds;
};
