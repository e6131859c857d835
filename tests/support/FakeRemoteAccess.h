#pragma once

#include "remoteaccess/RemoteAccess.h"

#include <functional>
#include <vector>

// A phone book with no entries and no links, which records every hang-up and tells it to
// `onHangUp`, where one is given.
class FakeRemoteAccess final : public RemoteAccess
{
public:
    std::uint32_t EnumEntries(
        std::vector<std::string> &names, std::uint32_t &, std::uint32_t &count) override
    {
        names.clear();
        count = 0;
        return kRasSuccess;
    }
    std::uint32_t GetEntryDialParams(RasDialParams &, bool &) override { return 623; }
    std::uint32_t EnumConnections(std::uint32_t &count) override
    {
        count = 0;
        return kRasSuccess;
    }
    std::uint32_t Dial(
        const RasDialParams &, RasConnHandle &, const std::function<bool()> &) override
    {
        return 633;
    }
    std::uint32_t GetErrorString(std::uint32_t, std::string &) override { return 1; }
    void HangUp(RasConnHandle handle) override
    {
        hungUp.push_back(handle);
        if (onHangUp)
            onHangUp(handle);
    }

    std::vector<RasConnHandle> hungUp;
    std::function<void(RasConnHandle handle)> onHangUp;
};
