#pragma once

#include "remoteaccess/RemoteAccess.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A dial-up service that answers from a script and records what it was asked. For one thread.
class ScriptedRemoteAccess final : public RemoteAccess
{
public:
    // The script.
    std::vector<std::string> entries;
    std::uint32_t entryParamsResult = kRasSuccess;
    RasDialParams storedParams; // user name and password stored with every entry
    std::uint32_t connectionsResult = kRasSuccess;
    std::uint32_t activeConnections = 0;
    std::uint32_t dialResult = kRasSuccess;
    RasConnHandle dialHandle = 1; // handed back by every dial, failed ones included
    std::uint32_t abandonedResult = 9999; // the result of a dial that `abandon` broke off
    std::function<void()> whileDialling; // runs inside Dial, before it asks `abandon`
    std::map<std::uint32_t, std::string> errorTexts; // a code not listed has no text

    // The record.
    std::vector<RasDialParams> dialled;
    std::vector<RasConnHandle> hungUp;
    int connectionCounts = 0;

    std::uint32_t EnumEntries(
        std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count) override;
    std::uint32_t GetEntryDialParams(RasDialParams &params, bool &passwordSaved) override;
    std::uint32_t EnumConnections(std::uint32_t &count) override;
    std::uint32_t Dial(const RasDialParams &params, RasConnHandle &handle,
        const std::function<bool()> &abandon) override;
    std::uint32_t GetErrorString(std::uint32_t code, std::string &text) override;
    void HangUp(RasConnHandle handle) override;
};
