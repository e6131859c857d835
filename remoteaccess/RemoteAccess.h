#pragma once

#include "remoteaccess/RasConnHandle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Result codes of the dial-up operations.
inline constexpr std::uint32_t kRasSuccess = 0;
inline constexpr std::uint32_t kRasErrorBufferTooSmall = 603;

// The room one entry name takes in an enumeration buffer, in bytes.
inline constexpr std::uint32_t kRasEntryNameBytes = 264;
// The most characters an entry name, user name or password may hold.
inline constexpr std::size_t kRasMaxText = 256;

struct RasDialParams
{
    std::string entryName;
    std::string userName;
    std::string password;
};

// The six operations of the dial-up service, on the default phone book. Every caller copes with
// an empty phone book and no active connection.
class RemoteAccess
{
public:
    virtual ~RemoteAccess() = default;

    // The entry names, in a stable order. `bufferBytes` is the room the caller offers
    // (kRasEntryNameBytes per name); when that is too small the result is
    // kRasErrorBufferTooSmall, `bufferBytes` is set to the room needed and `names` is left empty.
    virtual std::uint32_t EnumEntries(
        std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count) = 0;
    // Fills `params` (entryName set by the caller) with the entry's stored values, user name and
    // password included.
    virtual std::uint32_t GetEntryDialParams(RasDialParams &params, bool &passwordSaved) = 0;
    // The number of active connections (the caller offers room for one record). A non-zero
    // result means the count could not be had.
    virtual std::uint32_t EnumConnections(std::uint32_t &count) = 0;
    // Dials and returns once the link is up (kRasSuccess) or has failed (an error code). `handle`
    // may be set even after a failure. `abandon` is asked now and then while the dial is under
    // way; when it answers true the dial is broken off and fails.
    virtual std::uint32_t Dial(const RasDialParams &params, RasConnHandle &handle,
        const std::function<bool()> &abandon) = 0;
    // kRasSuccess and the text of `code`; any other result: no text.
    virtual std::uint32_t GetErrorString(std::uint32_t code, std::string &text) = 0;
    // Ends the link; the result is never looked at.
    virtual void HangUp(RasConnHandle handle) = 0;
};
