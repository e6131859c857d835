#pragma once

#include "remoteaccess/pppd/PppdPaths.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A temporary tree in which a shell script stands in for pppd, beside the folders and files
// that the pppd dialler reads: bin/pppd, peers/, pap-secrets, chap-secrets, run/ and net/.
//
// Run N of the script records its arguments (one a line), its environment, what it read from the
// file named by its `file` option and the link name it was given, if any. Like pppd, it refuses
// `linkname` (status 2) unless its caller is root. Then it does what the behaviour says:
//   "up IFNAME"     the link comes up: net/IFNAME appears as a PPP interface that is up, the
//                   script prints "Using interface IFNAME" and a "Connect:" line, as pppd does
//                   before it detaches, and a link daemon (the same script, so its process name
//                   is pppd) writes run/IFNAME.pid, and run/ppp-LINK.pid when it was given a link
//                   name, and holds the link, keeping the script's output open; the script then
//                   ends with status 0. Told to stop, the daemon records IFNAME as hung up,
//                   removes its interface and pid files and ends.
//   "up IFNAME silent"  the same without printing a line.
//   "say IFNAME"    prints "Using interface IFNAME" and ends with status 0, with no link behind it.
//   "exit N"        ends at once with status N.
//   "hang"          waits until it is told to stop, then records that and ends with status 5.
//   "hang stubborn" waits and ignores being told to stop.
// A daemon ends by itself after 30 seconds; the tree's destructor stops any still running.
class FakePppd
{
public:
    // Who runs the stand-in, as pppd sees it: only root may give it privileged options.
    enum class Caller { OrdinaryUser, Root };

    explicit FakePppd(Caller caller = Caller::OrdinaryUser);
    ~FakePppd();

    FakePppd(const FakePppd &) = delete;
    FakePppd &operator=(const FakePppd &) = delete;

    // The tree's places, and privileged when the caller is root.
    PppdPaths Paths() const;
    std::string File(const std::string &relative) const { return m_dir.File(relative); }

    void SetBehaviour(const std::string &behaviour) const;
    void AddPeer(const std::string &name, const std::string &options) const;
    void WriteFile(const std::string &relative, const std::string &text) const;
    // A network interface folder as the kernel shows it: its type and flags.
    void AddInterface(const std::string &name, int type, bool up) const;
    // A link held by some other program's pppd, under another link name (none when empty).
    // Returns its pid.
    long StartForeignLink(const std::string &linkName, const std::string &ifname) const;

    int Runs() const;
    std::vector<std::string> Arguments(int run) const;
    std::string Environment(int run) const;
    std::string Options(int run) const;
    // The `linkname` that run `run` was given, or empty.
    std::string LinkName(int run) const;
    // The word after the first `option` among the arguments of run `run`, if there is one.
    std::optional<std::string> Argument(int run, const std::string &option) const;
    std::vector<std::string> HungUp() const;
    // Whether a "hang" run has been told to stop.
    bool Stopped() const;
    // Waits until run `run` of a "hang" behaviour is waiting; false after `timeout`.
    bool WaitUntilWaiting(int run, std::chrono::milliseconds timeout) const;

private:
    std::set<long> DaemonPids() const;
    std::string ReadFile(const std::string &relative) const;

    TempDir m_dir;
    Caller m_caller;
};
