#include "tests/support/FakePppd.h"

#include "tests/support/Files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>

namespace {

constexpr const char *kScript = R"SH(#!/bin/sh
# Stands in for pppd in tests.
tree=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)

if [ "$1" = --link-daemon ]; then
    link=$2
    ifname=$3
    sleeper=
    tidy() {
        rm -rf "$tree/net/$ifname"
        rm -f "$tree/run/$ifname.pid"
        if [ -n "$link" ]; then rm -f "$tree/run/ppp-$link.pid"; fi
    }
    trap 'kill $sleeper 2>/dev/null; echo "$ifname" >> "$tree/hungup"; tidy; exit 5' TERM
    sleep 30 &
    sleeper=$!
    if [ -n "$link" ]; then
        printf '%s\n%s\n' "$$" "$ifname" > "$tree/run/ppp-$link.pid.new"
        mv "$tree/run/ppp-$link.pid.new" "$tree/run/ppp-$link.pid"
    fi
    echo "$$" > "$tree/run/$ifname.pid.new"
    mv "$tree/run/$ifname.pid.new" "$tree/run/$ifname.pid"
    wait $sleeper
    tidy
    exit 0
fi

run=$(( $(cat "$tree/runs" 2>/dev/null || echo 0) + 1 ))
echo "$run" > "$tree/runs"
record="$tree/call$run"
printf '%s\n' "$@" > "$record.args"
env > "$record.env"
link=
options=
while [ $# -gt 0 ]; do
    case $1 in
    call|user) shift ;;
    linkname) link=$2; shift ;;
    file) options=$2; shift ;;
    esac
    shift
done
if [ -n "$options" ]; then
    cat "$options" > "$record.options"
fi
if [ -n "$link" ]; then
    echo "$link" > "$record.linkname"
    if [ ! -e "$tree/caller-is-root" ]; then
        echo "pppd: using the linkname option requires root privilege" >&2
        exit 2
    fi
fi

set -- $(cat "$tree/behaviour" 2>/dev/null)
case $1 in
up)
    mkdir -p "$tree/net/$2"
    echo 512 > "$tree/net/$2/type"
    echo 0x1091 > "$tree/net/$2/flags"
    if [ "$3" != silent ]; then
        echo "Serial connection established."
        echo "Using interface $2"
        echo "Connect: $2 <--> /dev/ttyS0"
    fi
    # The daemon keeps this output open, as a helper of pppd's might.
    "$0" --link-daemon "$link" "$2" </dev/null &
    while [ ! -s "$tree/run/$2.pid" ]; do sleep 0.01; done
    exit 0
    ;;
say)
    echo "Using interface $2"
    exit 0
    ;;
exit)
    exit "$2"
    ;;
hang)
    sleeper=
    if [ "$2" = stubborn ]; then
        trap '' TERM
    else
        trap 'kill $sleeper 2>/dev/null; echo stopped >> "$tree/stopped"; exit 5' TERM
    fi
    sleep 30 &
    sleeper=$!
    touch "$record.waiting"
    wait $sleeper
    exit 1
    ;;
esac
exit 1
)SH";

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

FakePppd::FakePppd(Caller caller)
    : m_caller(caller)
{
    namespace fs = std::filesystem;
    for (const char *folder : {"bin", "peers", "run", "net"})
        fs::create_directory(m_dir.Path() / folder);
    WriteFile("bin/pppd", kScript);
    fs::permissions(m_dir.Path() / "bin/pppd",
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    if (caller == Caller::Root)
        WriteFile("caller-is-root", "");
}

FakePppd::~FakePppd()
{
    // Stop the daemons still holding links, and let them tidy up before the tree goes.
    for (int i = 0; i < 200; ++i) {
        const std::set<long> pids = DaemonPids();
        if (pids.empty())
            break;
        if (i == 0) {
            for (const long pid : pids)
                ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::set<long> FakePppd::DaemonPids() const
{
    std::set<long> pids;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path() / "run", ignored)) {
        if (entry.path().extension() != ".pid")
            continue;
        std::ifstream in(entry.path());
        long pid = 0;
        if (in >> pid && pid > 0)
            pids.insert(pid);
    }
    return pids;
}

PppdPaths FakePppd::Paths() const
{
    PppdPaths paths;
    paths.pppd = m_dir.File("bin/pppd");
    paths.peersDir = m_dir.File("peers");
    paths.papSecrets = m_dir.File("pap-secrets");
    paths.chapSecrets = m_dir.File("chap-secrets");
    paths.runDir = m_dir.File("run");
    paths.netDir = m_dir.File("net");
    paths.privileged = m_caller == Caller::Root;
    return paths;
}

void FakePppd::SetBehaviour(const std::string &behaviour) const
{
    WriteFile("behaviour", behaviour + "\n");
}

void FakePppd::AddPeer(const std::string &name, const std::string &options) const
{
    WriteFile("peers/" + name, options);
}

void FakePppd::WriteFile(const std::string &relative, const std::string &text) const
{
    std::ofstream(m_dir.File(relative), std::ios::binary | std::ios::trunc) << text;
}

void FakePppd::AddInterface(const std::string &name, int type, bool up) const
{
    std::filesystem::create_directories(m_dir.Path() / "net" / name);
    WriteFile("net/" + name + "/type", std::to_string(type) + "\n");
    WriteFile("net/" + name + "/flags", up ? "0x1091\n" : "0x1090\n");
}

// GCC 12 reports a false overlap (-Wrestrict) in the std::string copies inlined here at -O3,
// the Release build (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
long FakePppd::StartForeignLink(const std::string &linkName, const std::string &ifname) const
{
    AddInterface(ifname, 512, true);
    const std::string command = "'" + m_dir.File("bin/pppd") + "' --link-daemon '" + linkName
        + "' '" + ifname + "' </dev/null >/dev/null 2>&1 &";
    if (std::system(command.c_str()) != 0)
        return 0;
    const std::string pidFile = "run/" + ifname + ".pid";
    for (int i = 0; i < 500; ++i) {
        std::istringstream in(ReadFile(pidFile));
        long pid = 0;
        if (in >> pid && pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

int FakePppd::Runs() const
{
    return std::atoi(ReadFile("runs").c_str());
}

std::vector<std::string> FakePppd::Arguments(int run) const
{
    return Lines(ReadFile("call" + std::to_string(run) + ".args"));
}

std::string FakePppd::Environment(int run) const
{
    return ReadFile("call" + std::to_string(run) + ".env");
}

std::string FakePppd::Options(int run) const
{
    return ReadFile("call" + std::to_string(run) + ".options");
}

std::string FakePppd::LinkName(int run) const
{
    const std::vector<std::string> lines =
        Lines(ReadFile("call" + std::to_string(run) + ".linkname"));
    return lines.empty() ? std::string() : lines.front();
}

std::optional<std::string> FakePppd::Argument(int run, const std::string &option) const
{
    const std::vector<std::string> arguments = Arguments(run);
    const auto it = std::find(arguments.begin(), arguments.end(), option);
    if (it == arguments.end() || it + 1 == arguments.end())
        return std::nullopt;
    return *(it + 1);
}

std::vector<std::string> FakePppd::HungUp() const
{
    return Lines(ReadFile("hungup"));
}

bool FakePppd::Stopped() const
{
    return !ReadFile("stopped").empty();
}

bool FakePppd::WaitUntilWaiting(int run, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto marker = m_dir.Path() / ("call" + std::to_string(run) + ".waiting");
    for (;;) {
        std::error_code ignored;
        if (std::filesystem::exists(marker, ignored))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string FakePppd::ReadFile(const std::string &relative) const
{
    return ReadFileText(m_dir.File(relative));
}
