#pragma once

#include "remoteaccess/RemoteAccess.h"
#include "remoteaccess/pppd/PppdPaths.h"
#include "remoteaccess/pppd/PppdPhoneBook.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

// The dial-up service over pppd, this platform's dialler.
//
// - Phone book: the files of the peers folder, in byte order of their names (PppdPhoneBook).
//   The folder must be the one pppd's `call` reads; only tests, with a pppd of their own, move it.
// - Dialling runs `pppd call ENTRY updetach user NAME file /dev/fd/3` from an explicit argument
//   list, without a shell. The password never goes on a command line or into the environment:
//   pppd reads it as a `password` option from a pipe on descriptor 3. With updetach pppd returns
//   once the link is up (status 0) or has failed (its exit status is the dial's result).
// - The handle is the pid of the pppd that holds the link. pppd takes `linkname` only from a
//   privileged source (run by a user who is not root, it refuses it with status 2), so:
//   - privileged (the program's real user is root): the dial adds `linkname dawnfetch`, and
//     pppd writes the pid into ppp-dawnfetch.pid in the run folder;
//   - otherwise: no link name. Until it detaches pppd prints its messages to its output, which
//     the dial reads through a pipe; "Using interface NAME" names the link's interface, and pppd
//     writes the pid into NAME.pid in the run folder. A pppd that says no interface gives no
//     handle: its link is up and the dial has succeeded, but the program can't hang it up.
//   Either way a pid is taken only when that process is a pppd.
// - Active connections: the PPP network interfaces that are up.
// - Hang-up: SIGTERM to the pppd of a link this object dialled while its pid file still names it,
//   and never to any other process.
//
// Dial blocks its caller until pppd has finished; every other operation returns at once. The
// links dialled are remembered under a lock, so several threads may share the object, dialling
// one at a time.
class PppdRemoteAccess final : public RemoteAccess
{
public:
    // The link name under which pppd records the link the program dials as root.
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
    // The pid file that names the pppd of a link just dialled on `interface` (empty when pppd
    // said none), or empty when there is none to look at.
    std::string LinkPidFile(const std::string &interface) const;
    // The pppd of the link just dialled, remembered with its pid file, or kNoRasConn.
    RasConnHandle TakeLinkPppd(const std::string &interface);
    // The pid in `pidFile`, or kNoRasConn.
    RasConnHandle ReadPid(const std::string &pidFile) const;
    // Whether process `pid` is a pppd.
    bool IsPppd(RasConnHandle pid) const;

    PppdPaths m_paths;
    PppdPhoneBook m_phoneBook;
    std::chrono::milliseconds m_stopGrace;
    // The links this object has dialled and not hung up: pppd's pid and the pid file naming it.
    // Dial's thread and hang-ups from others meet here.
    std::mutex m_linksMutex;
    std::map<RasConnHandle, std::string> m_links;
};
