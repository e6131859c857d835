#pragma once

#include "PppdPaths.h"
#include "PppdPhoneBook.h"
#include "RemoteAccess.h"

#include <chrono>

// The dial-up service over pppd, this platform's dialler.
//
// - Phone book: the files of the peers folder, in byte order of their names (PppdPhoneBook).
//   The folder must be the one pppd's `call` reads; only tests, with a pppd of their own, move it.
// - Dialling runs `pppd call ENTRY updetach linkname dawnfetch user NAME file /dev/fd/3` from an
//   explicit argument list, without a shell. The password never goes on a command line or into
//   the environment: pppd reads it as a `password` option from a pipe on descriptor 3. With
//   updetach pppd returns once the link is up (status 0) or has failed (its exit status is the
//   dial's result). The handle is the pid of the pppd that holds the link, as pppd writes it
//   into ppp-dawnfetch.pid in the run folder. pppd takes `linkname` only from a privileged
//   source: run by a user who is not root, it refuses it with status 2.
// - Active connections: the PPP network interfaces that are up.
// - Hang-up: SIGTERM to the pppd of the program's own link, and never to any other process.
//
// Dial blocks its caller until pppd has finished; every other operation returns at once. The
// object keeps no state between calls, so several threads may share it, dialling one at a time.
class PppdRemoteAccess final : public RemoteAccess
{
public:
    // The link name under which pppd records the link the program dials.
    static constexpr const char *kLinkName = "dawnfetch";
    // How long a pppd that is told to stop may take before it is killed.
    static constexpr std::chrono::milliseconds kDefaultStopGrace {10000};

    // The standard places.
    PppdRemoteAccess();
    explicit PppdRemoteAccess(
        PppdPaths paths, std::chrono::milliseconds stopGrace = kDefaultStopGrace);

    std::uint32_t EnumEntries(
        std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count) override;
    std::uint32_t GetEntryDialParams(RasDialParams &params, bool &passwordSaved) override;
    std::uint32_t EnumConnections(std::uint32_t &count) override;
    std::uint32_t Dial(const RasDialParams &params, RasConnHandle &handle,
        const std::function<bool()> &abandon) override;
    std::uint32_t GetErrorString(std::uint32_t code, std::string &text) override;
    void HangUp(RasConnHandle handle) override;

private:
    std::string LinkPidFile() const;
    // The pid in the link's pid file, or kNoRasConn.
    RasConnHandle ReadLinkPid() const;
    // Whether `pid` is the pppd that holds the program's link.
    bool IsOurPppd(RasConnHandle pid) const;

    PppdPaths m_paths;
    PppdPhoneBook m_phoneBook;
    std::chrono::milliseconds m_stopGrace;
};
