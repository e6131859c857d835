#include "PyftpdlibServer.h"

#include "Loopback.h"

#include <stdexcept>
#include <system_error>

namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kModuleDir[] = "/usr/lib/python3/dist-packages/pyftpdlib";

} // namespace

PyftpdlibServer::PyftpdlibServer(const std::string &address, int port)
    : m_address(address)
    , m_port(port)
    , m_rootDir(m_dir.Path() / "ftp")
{
    const std::string why = Unavailable(address, port);
    if (!why.empty())
        throw std::runtime_error(why);
    std::filesystem::create_directory(m_rootDir);
    m_process =
        ServerProcess::Start("pyftpdlib", m_address, m_port, ServerProcess::Ready::Greets220, Log(),
            [this](int chosen) {
                return std::vector<std::string> {kPython, "-I", "-m", "pyftpdlib", "-i", m_address,
                    "-p", std::to_string(chosen), "-d", m_rootDir.string()};
            },
            {});
}

PyftpdlibServer::~PyftpdlibServer()
{
    m_process.reset();
}

std::string PyftpdlibServer::Unavailable(const std::string &address, int port)
{
    std::error_code error;
    if (!std::filesystem::is_directory(kModuleDir, error))
        return "pyftpdlib is missing: install the Debian package python3-pyftpdlib";
    if (port != 0 && !CanListenOn(address, port))
        return address + ":" + std::to_string(port) + " is taken, or needs root";
    return {};
}

std::filesystem::path PyftpdlibServer::Log() const
{
    return m_dir.Path() / "pyftpdlib.log";
}
