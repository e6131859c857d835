#include "tests/support/servers/PyftpdlibServer.h"

#include "tests/support/servers/Loopback.h"

#include <stdexcept>
#include <system_error>

namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kModuleDir[] = "/usr/lib/python3/dist-packages/pyftpdlib";

} // namespace

// pyftpdlib's anonymous read-only server, with a data channel that breaks off the first file it
// sends after argv[4] bytes. Arguments: address, port, root folder, bytes.
constexpr char kCuttingServer[] = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

address, port, root, cut = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
cuts_left = [1]

class CuttingDTPHandler(DTPHandler):
    def send(self, data):
        if cuts_left[0] and not self.receive and self.file_obj is not None:
            room = cut - self.tot_bytes_sent
            if room <= 0:
                cuts_left[0] = 0
                self.handle_close()
                return 0
            data = data[:room]
        return DTPHandler.send(self, data)

logging.basicConfig(level=logging.DEBUG, stream=sys.stdout)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = CuttingDTPHandler
FTPHandler.use_sendfile = False
FTPServer((address, port), FTPHandler).serve_forever()
)";

// pyftpdlib's anonymous read-only server, sending at most argv[4] bytes a second. Arguments:
// address, port, root folder, bytes a second.
constexpr char kThrottledServer[] = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

address, port, root, rate = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
logging.basicConfig(level=logging.DEBUG, stream=sys.stdout)
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
ThrottledDTPHandler.write_limit = rate
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = ThrottledDTPHandler
FTPServer((address, port), FTPHandler).serve_forever()
)";

PyftpdlibServer::PyftpdlibServer(const std::string &address, int port)
    : PyftpdlibServer(address, port, [this](int chosen) {
        return std::vector<std::string> {kPython, "-I", "-m", "pyftpdlib", "-i", m_address, "-p",
            std::to_string(chosen), "-d", m_rootDir.string()};
    })
{ }

PyftpdlibServer::PyftpdlibServer(
    const std::string &address, int port, std::uint64_t cutFirstFileAfter)
    : PyftpdlibServer(address, port, [this, cutFirstFileAfter](int chosen) {
        return std::vector<std::string> {kPython, "-I", "-c", kCuttingServer, m_address,
            std::to_string(chosen), m_rootDir.string(), std::to_string(cutFirstFileAfter)};
    })
{ }

PyftpdlibServer::PyftpdlibServer(const std::string &address, int port, Throttle throttle)
    : PyftpdlibServer(address, port, [this, throttle](int chosen) {
        return std::vector<std::string> {kPython, "-I", "-c", kThrottledServer, m_address,
            std::to_string(chosen), m_rootDir.string(), std::to_string(throttle.bytesPerSecond)};
    })
{ }

PyftpdlibServer::PyftpdlibServer(const std::string &address, int port, const User &user)
    : PyftpdlibServer(address, port, [this, user](int chosen) {
        return std::vector<std::string> {kPython, "-I", "-m", "pyftpdlib", "-i", m_address, "-p",
            std::to_string(chosen), "-d", m_rootDir.string(), "-u", user.name, "-P", user.password};
    })
{ }

PyftpdlibServer::PyftpdlibServer(const std::string &address, int port, const Command &command)
    : m_address(address)
    , m_port(port)
    , m_rootDir(m_dir.Path() / "ftp")
{
    const std::string why = Unavailable(address, port);
    if (!why.empty())
        throw std::runtime_error(why);
    std::filesystem::create_directory(m_rootDir);
    m_process = ServerProcess::Start(
        "pyftpdlib", m_address, m_port, ServerProcess::Ready::Greets220, Log(), command, {});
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

void PyftpdlibServer::Die()
{
    if (m_process)
        m_process->Kill();
}
