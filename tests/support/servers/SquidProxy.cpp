/*
 * Runs a squid process for a test and reads back what it logged. The constructor lays out a
 * temporary folder with the password file, if a login is given, and the hosts file, then starts
 * the process; for the port it is given, Configure writes squid.conf and returns the command line.
 * squid's logs and pid file go to a subfolder that it must be able to write, so that folder and
 * its owner have to be settled before the start. RequestLines later reads the access log from
 * there.
 */
#include "tests/support/servers/SquidProxy.h"

#include "tests/support/servers/LogFile.h"
#include "tests/support/servers/Loopback.h"

#include <crypt.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

constexpr char kSquid[] = "/usr/sbin/squid";
constexpr char kSquidUser[] = "proxy";
constexpr char kBasicAuth[] = "/usr/lib/squid/basic_ncsa_auth";
constexpr std::chrono::seconds kLogWait {5};

// squid names its shared memory segments after the service name, so each instance needs its own.
std::string NewServiceName()
{
    static std::atomic<int> counter {0};
    // The x keeps the two numbers apart: without it, process 12 with counter 3 and process 1 with
    // counter 23 would share a name.
    return "dawnfetch" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
}

} // namespace

// m_squidDir is built from m_dir, which works because m_dir is declared ahead of it in the class.
// Of the login just a flag is kept; the password goes into the file, hashed.
SquidProxy::SquidProxy(std::initializer_list<std::pair<std::string, std::string>> hosts,
    const std::string &address, std::vector<int> tunnelPorts, std::optional<Login> login)
    : m_address(address)
    , m_squidDir(m_dir.Path() / "squid")
    , m_serviceName(NewServiceName())
    , m_tunnelPorts(std::move(tunnelPorts))
    , m_bLogin(login.has_value())
{
    if (login)
        WritePasswordFile(*login);
    std::filesystem::create_directory(m_squidDir);
    std::optional<ServerProcess::User> runAs;
    if (RunningAsRoot()) {
        // squid runs as proxy: it must reach its files through the temporary folder and write
        // its logs and pid file into its own folder.
        const passwd *user = ::getpwnam(kSquidUser);
        if (!user)
            throw std::runtime_error("no user proxy for squid");
        runAs = ServerProcess::User {user->pw_uid, user->pw_gid};
        std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
        if (::chown(m_squidDir.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("could not give " + m_squidDir.string() + " to proxy");
    }
    WriteHostsFile(hosts);
    m_process = ServerProcess::Start(
        "squid", m_address, m_port, ServerProcess::Ready::Accepts, m_dir.Path() / "output.log",
        [this](int port) { return Configure(port); }, {CacheLog()}, runAs);
}

SquidProxy::~SquidProxy()
{
    // Stops squid while its folder still exists, whatever the order in which the members are
    // declared.
    m_process.reset();
}

std::filesystem::path SquidProxy::AccessLog() const
{
    return m_squidDir / "access.log";
}

std::filesystem::path SquidProxy::CacheLog() const
{
    return m_squidDir / "cache.log";
}

std::vector<std::string> SquidProxy::RequestLines(std::size_t atLeast) const
{
    // A connection that ends before a request is logged with "-" as its method.
    return WaitForLogLines(
        AccessLog(), atLeast, [](const std::string &line) { return line.rfind("- ", 0) != 0; },
        kLogWait);
}

void SquidProxy::WritePasswordFile(const Login &login) const
{
    crypt_data data {};
    const char *hashed = ::crypt_r(login.password.c_str(), "$1$dawnfetc$", &data);
    // crypt_r reports failure with null or with a string that starts with '*', while a real hash
    // begins with the '$' of its method.
    if (!hashed || hashed[0] != '$')
        throw std::runtime_error("could not hash the proxy's test password");
    std::ofstream out(m_dir.Path() / "htpasswd", std::ios::trunc);
    out << login.user << ':' << hashed << '\n';
    if (!out)
        throw std::runtime_error("could not write squid's password file");
}

void SquidProxy::WriteHostsFile(
    std::initializer_list<std::pair<std::string, std::string>> hosts) const
{
    std::ofstream out(m_dir.Path() / "hosts", std::ios::trunc);
    out << "127.0.0.1 localhost\n";
    // The pair holds the name first, a line of the hosts file the address first.
    for (const auto &[name, address] : hosts)
        out << address << ' ' << name << '\n';
    if (!out)
        throw std::runtime_error("could not write squid's hosts file");
}

std::vector<std::string> SquidProxy::Configure(int port) const
{
    const std::string squidDir = m_squidDir.string();
    const std::filesystem::path config = m_dir.Path() / "squid.conf";
    std::ofstream out(config, std::ios::trunc);
    out << "http_port " << m_address << ':' << port << '\n'
        << "acl loopback src 127.0.0.0/8\n"
        << "acl tunnel method CONNECT\n";
    if (m_tunnelPorts.empty()) {
        out << "http_access deny tunnel\n";
    } else {
        out << "acl tunnel_ports port";
        for (const int tunnelPort : m_tunnelPorts)
            out << ' ' << tunnelPort;
        // Both conditions on the line must hold for the denial. With 8443 as the one tunnel port,
        // CONNECT to 9000 is denied here, while CONNECT to 8443 goes on to the rules below.
        out << "\nhttp_access deny tunnel !tunnel_ports\n";
    }
    if (m_bLogin) {
        // squid takes the first http_access line that matches, so this denial must come before the
        // loopback rule; after it, loopback clients would get in without a login.
        out << "auth_param basic program " << kBasicAuth << ' '
            << (m_dir.Path() / "htpasswd").string() << '\n'
            << "auth_param basic realm dawnfetch-test-proxy\n"
            << "acl logged_in proxy_auth REQUIRED\n"
            << "http_access deny !logged_in\n";
    }
    out << "http_access allow loopback\n"
        << "http_access deny all\n"
        << "cache deny all\n"
        << "dns_nameservers 127.0.0.1\n"
        << "dns_timeout 3 seconds\n"
        << "hosts_file " << (m_dir.Path() / "hosts").string() << '\n'
        << "pinger_enable off\n"
        << "icp_port 0\n"
        << "htcp_port 0\n"
        << "shutdown_lifetime 0 seconds\n"
        << "visible_hostname dawnfetch-test-proxy\n"
        << "logformat request_line %>rm %>ru HTTP/%>rv\n"
        << "access_log stdio:" << squidDir << "/access.log request_line\n"
        << "cache_log " << squidDir << "/cache.log\n"
        << "cache_store_log none\n"
        << "netdb_filename none\n"
        << "pid_filename " << squidDir << "/squid.pid\n"
        << "coredump_dir " << squidDir << '\n';
    if (!out)
        throw std::runtime_error("could not write " + config.string());
    return {kSquid, "-N", "-n", m_serviceName, "-f", config.string()};
}
