#include "tests/support/ScriptedRemoteAccess.h"

namespace {

constexpr std::uint32_t kNoText = 1;

} // namespace

std::uint32_t ScriptedRemoteAccess::EnumEntries(
    std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count)
{
    names.clear();
    count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t needed = kRasEntryNameBytes * count;
    if (bufferBytes < needed) {
        bufferBytes = needed;
        return kRasErrorBufferTooSmall;
    }
    names = entries;
    return kRasSuccess;
}

std::uint32_t ScriptedRemoteAccess::GetEntryDialParams(RasDialParams &params, bool &passwordSaved)
{
    passwordSaved = false;
    if (entryParamsResult != kRasSuccess)
        return entryParamsResult;
    params.userName = storedParams.userName;
    params.password = storedParams.password;
    passwordSaved = !params.password.empty();
    return kRasSuccess;
}

std::uint32_t ScriptedRemoteAccess::EnumConnections(std::uint32_t &count)
{
    ++connectionCounts;
    count = connectionsResult == kRasSuccess ? activeConnections : 0;
    return connectionsResult;
}

std::uint32_t ScriptedRemoteAccess::Dial(
    const RasDialParams &params, RasConnHandle &handle, const std::function<bool()> &abandon)
{
    dialled.push_back(params);
    if (whileDialling)
        whileDialling();
    handle = dialHandle;
    if (abandon && abandon())
        return abandonedResult;
    return dialResult;
}

std::uint32_t ScriptedRemoteAccess::GetErrorString(std::uint32_t code, std::string &text)
{
    const auto found = errorTexts.find(code);
    if (found == errorTexts.end())
        return kNoText;
    text = found->second;
    return kRasSuccess;
}

void ScriptedRemoteAccess::HangUp(RasConnHandle handle)
{
    hungUp.push_back(handle);
}
