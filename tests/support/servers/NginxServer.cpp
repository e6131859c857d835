#include "tests/support/servers/NginxServer.h"

#include "tests/support/servers/LogFile.h"
#include "tests/support/servers/Loopback.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr std::chrono::seconds kLogWait {5};
constexpr int kTlsStartTries = 5;

} // namespace

NginxServer::NginxServer(const std::string &serverName, const std::string &address)
    : m_serverName(serverName)
    , m_address(address)
    , m_rootDir(m_dir.Path() / "www")
{
    std::filesystem::create_directory(m_rootDir);
    m_process = ServerProcess::Start("nginx", m_address, m_port, ServerProcess::Ready::Accepts,
        m_dir.Path() / "output.log", [this](int port) { return Configure(port); }, {ErrorLog()});
}

NginxServer::NginxServer(
    std::vector<TlsSite> tlsSites, const std::string &address, ServerLines serverLines)
    : m_tlsSites(std::move(tlsSites))
    , m_serverLines(std::move(serverLines))
    , m_address(address)
    , m_rootDir(m_dir.Path() / "www")
{
    std::filesystem::create_directory(m_rootDir);
    // Each TLS site gets a port that is free when it is chosen. Should another program take one
    // before nginx binds it, nginx gives up on its own a moment later, and the start is tried
    // again on other ports.
    for (int attempt = 1;; ++attempt) {
        m_tlsPorts.clear();
        while (m_tlsPorts.size() < m_tlsSites.size()) {
            const int port = FindFreePort(m_address);
            if (port != 0
                && std::find(m_tlsPorts.begin(), m_tlsPorts.end(), port) == m_tlsPorts.end())
                m_tlsPorts.push_back(port);
        }
        m_port = 0;
        m_process = ServerProcess::Start("nginx", m_address, m_port, ServerProcess::Ready::Accepts,
            m_dir.Path() / "output.log", [this](int port) { return Configure(port); },
            {ErrorLog()});
        const bool allReady = std::all_of(m_tlsPorts.begin(), m_tlsPorts.end(), [this](int port) {
            return m_process->WaitUntilReady(m_address, port, ServerProcess::Ready::Accepts);
        });
        if (allReady)
            return;
        m_process.reset();
        if (attempt == kTlsStartTries)
            throw std::runtime_error("nginx did not open its TLS ports\n" + LogTail(ErrorLog()));
    }
}

NginxServer::~NginxServer()
{
    m_process.reset();
}

int NginxServer::TlsPort(std::size_t site) const
{
    if (site >= m_tlsSites.size())
        throw std::out_of_range("no TLS site " + std::to_string(site));
    return m_tlsPorts[site];
}

std::filesystem::path NginxServer::AccessLog() const
{
    return m_dir.Path() / "access.log";
}

std::filesystem::path NginxServer::ErrorLog() const
{
    return m_dir.Path() / "error.log";
}

std::vector<std::string> NginxServer::HeaderLines(std::size_t atLeast) const
{
    return WaitForLogLines(
        m_dir.Path() / "headers.log", atLeast, [](const std::string &) { return true; }, kLogWait);
}

std::vector<std::string> NginxServer::RequestLines(std::size_t atLeast) const
{
    return WaitForLogLines(
        AccessLog(), atLeast, [](const std::string &) { return true; }, kLogWait);
}

std::vector<std::string> NginxServer::Configure(int port) const
{
    const std::string dir = m_dir.Path().string();
    const std::string listen = AddressHost(m_address) + ":" + std::to_string(port);
    const std::string serverLines =
        m_serverLines ? "        " + m_serverLines(port, m_tlsPorts) + "\n" : std::string();
    const std::filesystem::path config = m_dir.Path() / "nginx.conf";
    std::ofstream out(config, std::ios::trunc);
    out << "daemon off;\n"
        << "master_process off;\n"
        << "pid " << dir << "/nginx.pid;\n"
        << "error_log " << ErrorLog().string() << " info;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n"
        << "    log_format request_line '$request';\n"
        << "    access_log " << AccessLog().string() << " request_line;\n"
        << "    log_format headers '$host|$request|$http_cookie|$http_referer|$http_user_agent';\n"
        << "    access_log " << dir << "/headers.log headers;\n"
        << "    client_body_temp_path " << dir << "/body;\n"
        << "    proxy_temp_path " << dir << "/proxy;\n"
        << "    fastcgi_temp_path " << dir << "/fastcgi;\n"
        << "    uwsgi_temp_path " << dir << "/uwsgi;\n"
        << "    scgi_temp_path " << dir << "/scgi;\n"
        << "    default_type application/octet-stream;\n";
    if (m_serverName.empty()) {
        out << "    server {\n"
            << "        listen " << listen << " default_server;\n"
            << "        root " << m_rootDir.string() << ";\n"
            << serverLines << "    }\n";
    } else {
        out << "    server {\n"
            << "        listen " << listen << " default_server;\n"
            << "        server_name _;\n"
            << "        return 404;\n"
            << "    }\n"
            << "    server {\n"
            << "        listen " << listen << ";\n"
            << "        server_name " << m_serverName << ";\n"
            << "        root " << m_rootDir.string() << ";\n"
            << "    }\n";
    }
    for (std::size_t site = 0; site < m_tlsSites.size(); ++site) {
        const TlsSite &tls = m_tlsSites[site];
        out << "    server {\n"
            << "        listen " << AddressHost(m_address) << ":" << m_tlsPorts[site] << " ssl;\n"
            << "        ssl_certificate " << tls.certificate.string() << ";\n"
            << "        ssl_certificate_key " << tls.key.string() << ";\n";
        if (!tls.protocols.empty()) {
            out << "        ssl_protocols " << tls.protocols << ";\n"
                << "        ssl_ciphers DEFAULT:@SECLEVEL=0;\n";
        }
        out << "        root " << m_rootDir.string() << ";\n" << serverLines << "    }\n";
    }
    out << "}\n";
    if (!out)
        throw std::runtime_error("could not write " + config.string());
    return {kNginx, "-p", dir, "-c", config.string(), "-e", ErrorLog().string()};
}
