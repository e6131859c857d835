#include "tests/support/servers/ProftpdServer.h"

#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/UnpackedPrograms.h"

#include <pwd.h>

#include <fstream>
#include <stdexcept>

namespace {

std::filesystem::path Program()
{
    return InstalledOrUnpacked("/usr/sbin/proftpd");
}

} // namespace

ProftpdServer::ProftpdServer()
    : m_rootDir(m_dir.Path() / "ftp")
{
    const std::string why = Unavailable();
    if (!why.empty())
        throw std::runtime_error(why);
    // proftpd looks for the anonymous folder as the user ftp, who must get through to it.
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0711));
    std::filesystem::create_directory(m_rootDir);
    std::filesystem::permissions(m_rootDir, std::filesystem::perms(0755));
    m_process = ServerProcess::Start("proftpd", m_address, m_port, ServerProcess::Ready::Greets220,
        m_dir.Path() / "output.log", [this](int chosen) { return Configure(chosen); }, {Log()});
}

ProftpdServer::~ProftpdServer()
{
    m_process.reset();
}

std::string ProftpdServer::Unavailable()
{
    if (Program().empty())
        return "proftpd is missing: run scripts/install-deps.sh --tests";
    if (!RunningAsRoot())
        return "proftpd needs root: it confines anonymous sessions to their folder with chroot";
    if (!::getpwnam("ftp"))
        return "proftpd serves anonymous sessions as the user ftp, and there is none";
    return {};
}

std::filesystem::path ProftpdServer::Log() const
{
    return m_dir.Path() / "proftpd.log";
}

std::vector<std::string> ProftpdServer::Configure(int port) const
{
    const std::filesystem::path config = m_dir.Path() / "proftpd.conf";
    std::ofstream out(config, std::ios::trunc);
    out << "ServerName \"test\"\n"
        << "ServerType standalone\n"
        << "DefaultAddress " << m_address << '\n'
        << "SocketBindTight on\n"
        << "UseIPv6 off\n"
        << "Port " << port << '\n'
        << "User nobody\n"
        << "Group nogroup\n"
        << "PidFile " << (m_dir.Path() / "proftpd.pid").string() << '\n'
        << "ScoreboardFile " << (m_dir.Path() / "proftpd.scoreboard").string() << '\n'
        << "DelayTable none\n"
        << "WtmpLog off\n"
        << "UseReverseDNS off\n"
        << "AuthOrder mod_auth_unix.c\n"
        << "SystemLog " << Log().string() << '\n'
        << "TransferLog " << Log().string() << '\n'
        << "<Anonymous " << m_rootDir.string() << ">\n"
        << "  User ftp\n"
        << "  Group nogroup\n"
        << "  UserAlias anonymous ftp\n"
        << "  RequireValidShell off\n"
        << "  <Limit WRITE>\n"
        << "    DenyAll\n"
        << "  </Limit>\n"
        << "</Anonymous>\n";
    if (!out)
        throw std::runtime_error("could not write " + config.string());
    return {Program().string(), "--nodaemon", "--config", config.string()};
}
