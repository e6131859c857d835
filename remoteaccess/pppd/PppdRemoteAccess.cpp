#include "remoteaccess/pppd/PppdRemoteAccess.h"

#include "remoteaccess/pppd/ChildProcess.h"
#include "remoteaccess/pppd/PppdErrors.h"
#include "remoteaccess/pppd/PppdMessages.h"
#include "remoteaccess/pppd/PppdOptionWords.h"
#include "system/Files.h"
#include "text/LeadingNumber.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <net/if.h>
#include <net/if_arp.h>
#include <signal.h>

namespace {

// pppd reads the password option from the child's text descriptor, as this file.
constexpr const char *kPasswordFile = "/dev/fd/3";
static_assert(ChildProcess::kTextFd == 3);
// The longest process name the kernel keeps.
constexpr std::size_t kProcessNameLength = 15;

// The decimal number at the start of `text`, or 0: an interface's type, a pid file's process id.
// Neither is ever negative, so a sign gives 0.
long DecimalNumber(std::string_view text)
{
    const LeadingNumber number =
        ReadLeadingNumber(text, {.most = std::numeric_limits<long>::max()});
    return number.found ? static_cast<long>(number.magnitude) : 0;
}

// The hexadecimal number at the start of `text`, after an optional "0x", or 0: the kernel writes
// an interface's flags so ("0x1003"), and the shared reader reads decimal digits only.
long HexNumber(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() ? value : 0;
}

} // namespace

PppdRemoteAccess::PppdRemoteAccess()
    : PppdRemoteAccess(PppdPaths())
{ }

PppdRemoteAccess::PppdRemoteAccess(PppdPaths paths, std::chrono::milliseconds stopGrace)
    : m_paths(std::move(paths))
    , m_phoneBook(m_paths.peersDir, m_paths.papSecrets, m_paths.chapSecrets)
    , m_stopGrace(stopGrace)
{ }

std::uint32_t PppdRemoteAccess::EnumEntries(
    std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count)
{
    names.clear();
    std::vector<std::string> entries = m_phoneBook.EntryNames();
    count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t needed = kRasEntryNameBytes * count;
    if (bufferBytes < needed) {
        bufferBytes = needed;
        return kRasErrorBufferTooSmall;
    }
    names = std::move(entries);
    return kRasSuccess;
}

std::uint32_t PppdRemoteAccess::GetEntryDialParams(RasDialParams &params, bool &passwordSaved)
{
    PppdPhoneBook::Entry entry;
    const std::uint32_t result = m_phoneBook.ReadEntry(params.entryName, entry);
    passwordSaved = !entry.password.empty();
    if (result != kRasSuccess)
        return result;
    params.userName = std::move(entry.userName);
    params.password = std::move(entry.password);
    return kRasSuccess;
}

std::uint32_t PppdRemoteAccess::EnumConnections(std::uint32_t &count)
{
    count = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(m_paths.netDir, error);
    if (error)
        return kPppdErrorNoInterfaces;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string type;
        std::string flags;
        if (ReadWholeFile((it->path() / "type").string(), type) != FileRead::Read
            || ReadWholeFile((it->path() / "flags").string(), flags) != FileRead::Read)
            continue;
        if (DecimalNumber(type) == ARPHRD_PPP && (HexNumber(flags) & IFF_UP) != 0)
            ++count;
    }
    return error ? kPppdErrorNoInterfaces : kRasSuccess;
}

std::uint32_t PppdRemoteAccess::Dial(
    const RasDialParams &params, RasConnHandle &handle, const std::function<bool()> &abandon)
{
    handle = kNoRasConn;
    if (!m_phoneBook.HasEntry(params.entryName))
        return kPppdErrorNoSuchEntry;

    std::vector<std::string> args = {m_paths.pppd, "call", params.entryName, "updetach"};
    if (m_paths.privileged)
        args.insert(args.end(), {"linkname", kLinkName});
    args.insert(args.end(), {"user", params.userName, "file", kPasswordFile});
    ChildProcess pppd(std::move(args), "password " + QuotePppdOptionWord(params.password) + "\n");
    if (!pppd.Started())
        return kPppdErrorCannotStart;

    PppdMessages messages;
    const std::optional<ChildProcess::End> end = pppd.Wait(
        abandon, m_stopGrace, [&messages](std::string_view piece) { messages.Add(piece); });
    if (!end)
        return kPppdErrorStopped;
    // A pppd that has reached the up state before it was told to stop holds the link all the
    // same: the dial has succeeded.
    if (end->exitStatus && *end->exitStatus == 0) {
        handle = TakeLinkPppd(messages.Interface());
        return kRasSuccess;
    }
    if (end->toldToStop)
        return kPppdErrorAbandoned;
    if (end->exitStatus)
        return static_cast<std::uint32_t>(*end->exitStatus);
    return kPppdErrorStopped;
}

std::uint32_t PppdRemoteAccess::GetErrorString(std::uint32_t code, std::string &text)
{
    const char *known = PppdErrorText(code);
    if (!known)
        return kPppdErrorNoText;
    text = known;
    return kRasSuccess;
}

void PppdRemoteAccess::HangUp(RasConnHandle handle)
{
    if (handle <= 0)
        return;
    std::lock_guard lock(m_linksMutex);
    const auto link = m_links.find(handle);
    if (link == m_links.end())
        return;
    const std::string pidFile = link->second;
    m_links.erase(link);
    // pppd removes its pid files when it ends; a file left behind by a pppd that was killed
    // could name a pid that some other program has been given since, hence both checks.
    if (ReadPid(pidFile) == handle && IsPppd(handle))
        ::kill(static_cast<pid_t>(handle), SIGTERM);
}

std::string PppdRemoteAccess::LinkPidFile(const std::string &interface) const
{
    const std::filesystem::path runDir(m_paths.runDir);
    if (m_paths.privileged)
        return (runDir / ("ppp-" + std::string(kLinkName) + ".pid")).string();
    if (interface.empty())
        return {};
    return (runDir / (interface + ".pid")).string();
}

RasConnHandle PppdRemoteAccess::TakeLinkPppd(const std::string &interface)
{
    const std::string pidFile = LinkPidFile(interface);
    if (pidFile.empty())
        return kNoRasConn;
    const RasConnHandle pid = ReadPid(pidFile);
    if (pid == kNoRasConn || !IsPppd(pid))
        return kNoRasConn;
    std::lock_guard lock(m_linksMutex);
    // Links that have ended without a hang-up are forgotten here.
    std::erase_if(m_links, [this](const auto &link) { return ReadPid(link.second) != link.first; });
    m_links[pid] = pidFile;
    return pid;
}

RasConnHandle PppdRemoteAccess::ReadPid(const std::string &pidFile) const
{
    std::string text;
    if (ReadWholeFile(pidFile, text) != FileRead::Read)
        return kNoRasConn;
    const long pid = DecimalNumber(text);
    return pid > 0 ? static_cast<RasConnHandle>(pid) : kNoRasConn;
}

bool PppdRemoteAccess::IsPppd(RasConnHandle pid) const
{
    std::string name;
    if (ReadWholeFile("/proc/" + std::to_string(pid) + "/comm", name) != FileRead::Read)
        return false;
    if (name.ends_with('\n'))
        name.pop_back();
    const std::string expected =
        std::filesystem::path(m_paths.pppd).filename().string().substr(0, kProcessNameLength);
    return name == expected;
}
