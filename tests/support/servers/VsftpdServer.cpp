#include "tests/support/servers/VsftpdServer.h"

#include "tests/support/servers/Loopback.h"

#include <fstream>
#include <stdexcept>

namespace {

constexpr char kVsftpd[] = "/usr/sbin/vsftpd";
// vsftpd's sessions leave their root here while they wait for a login.
constexpr char kSecureChrootDir[] = "/var/run/vsftpd/empty";
constexpr int kPassivePortCount = 4;

} // namespace

VsftpdServer::VsftpdServer(
    const std::string &address, int port, const std::string &banner, DataModes modes)
    : m_address(address)
    , m_port(port)
    , m_banner(banner)
    , m_modes(modes)
    , m_rootDir(m_dir.Path() / "ftp")
{
    const std::string why = Unavailable(address, port);
    if (!why.empty())
        throw std::runtime_error(why);
    if (std::filesystem::create_directories(kSecureChrootDir))
        std::filesystem::permissions(kSecureChrootDir, std::filesystem::perms(0755));
    // The anonymous root must not be writable by the ftp user.
    std::filesystem::create_directory(m_rootDir);
    std::filesystem::permissions(m_rootDir, std::filesystem::perms(0755));
    m_passivePorts = FindFreePortRange(m_address, kPassivePortCount);
    if (m_passivePorts == 0)
        throw std::runtime_error("no free passive ports for vsftpd on " + m_address);
    m_process = ServerProcess::Start("vsftpd", m_address, m_port, ServerProcess::Ready::Greets220,
        m_dir.Path() / "output.log", [this](int chosen) { return Configure(chosen); }, {Log()});
}

VsftpdServer::~VsftpdServer()
{
    m_process.reset();
}

std::string VsftpdServer::Unavailable(const std::string &address, int port)
{
    if (!RunningAsRoot())
        return "vsftpd needs root: it confines anonymous sessions to their folder with chroot";
    if (port != 0 && !CanListenOn(address, port))
        return address + ":" + std::to_string(port) + " is taken";
    return {};
}

std::filesystem::path VsftpdServer::Log() const
{
    return m_dir.Path() / "vsftpd.log";
}

std::vector<std::string> VsftpdServer::Configure(int port) const
{
    const std::filesystem::path config = m_dir.Path() / "vsftpd.conf";
    std::ofstream out(config, std::ios::trunc);
    if (m_address.find(':') != std::string::npos)
        out << "listen=NO\n"
            << "listen_ipv6=YES\n"
            << "listen_address6=" << m_address << '\n';
    else
        out << "listen=YES\n"
            << "listen_ipv6=NO\n"
            << "listen_address=" << m_address << '\n';
    out << "listen_port=" << port << '\n'
        << "background=NO\n"
        << "anonymous_enable=YES\n"
        << "local_enable=NO\n"
        << "write_enable=NO\n"
        << "anon_root=" << m_rootDir.string() << '\n'
        << "connect_from_port_20=NO\n"
        << "seccomp_sandbox=NO\n"
        << "secure_chroot_dir=" << kSecureChrootDir << '\n'
        << "port_enable=" << (m_modes == DataModes::PassiveOnly ? "NO" : "YES") << '\n'
        << "pasv_enable=" << (m_modes == DataModes::ActiveOnly ? "NO" : "YES") << '\n'
        << "pasv_min_port=" << m_passivePorts << '\n'
        << "pasv_max_port=" << (m_passivePorts + kPassivePortCount - 1) << '\n'
        << "xferlog_enable=YES\n"
        << "xferlog_std_format=NO\n"
        << "log_ftp_protocol=YES\n"
        << "vsftpd_log_file=" << Log().string() << '\n';
    if (!m_banner.empty())
        out << "ftpd_banner=" << m_banner << '\n';
    if (!out)
        throw std::runtime_error("could not write " + config.string());
    return {kVsftpd, config.string()};
}
