#include "tests/support/servers/LighttpdServer.h"

#include "tests/support/servers/LogFile.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr char kLighttpd[] = "/usr/sbin/lighttpd";
constexpr char kAddress[] = "127.0.0.1";
constexpr std::chrono::seconds kLogWait {5};

} // namespace

LighttpdServer::LighttpdServer()
    : m_rootDir(m_dir.Path() / "www")
{
    std::filesystem::create_directory(m_rootDir);
    m_process = ServerProcess::Start("lighttpd", kAddress, m_port, ServerProcess::Ready::Accepts,
        m_dir.Path() / "output.log", [this](int port) { return Configure(port); }, {ErrorLog()});
}

LighttpdServer::~LighttpdServer()
{
    m_process.reset();
}

std::string LighttpdServer::Unavailable()
{
    if (::access(kLighttpd, X_OK) != 0)
        return std::string(kLighttpd) + " is not installed (Debian's lighttpd)";
    return {};
}

std::vector<std::string> LighttpdServer::RequestLines(std::size_t atLeast) const
{
    return WaitForLogLines(
        AccessLog(), atLeast, [](const std::string &) { return true; }, kLogWait);
}

std::vector<std::string> LighttpdServer::Configure(int port) const
{
    const std::filesystem::path config = m_dir.Path() / "lighttpd.conf";
    std::ofstream out(config, std::ios::trunc);
    out << "server.document-root = \"" << m_rootDir.string() << "\"\n"
        << "server.bind = \"" << kAddress << "\"\n"
        << "server.port = " << port << "\n"
        << "server.errorlog = \"" << ErrorLog().string() << "\"\n"
        << "server.modules = (\"mod_accesslog\")\n"
        << "accesslog.filename = \"" << AccessLog().string() << "\"\n"
        << "accesslog.format = \"%r\"\n"
        << "mimetype.assign = (\"\" => \"application/octet-stream\")\n";
    if (!out)
        throw std::runtime_error("could not write " + config.string());
    return {kLighttpd, "-D", "-f", config.string()};
}
