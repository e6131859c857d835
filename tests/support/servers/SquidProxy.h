#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// squid (/usr/sbin/squid) as an HTTP proxy, for http:// and ftp:// addresses, on a port chosen at
// run time. It keeps no cache, serves loopback clients only, and runs in the foreground (-N) with
// a service name of its own (-n), so that several can run side by side.
//
// How a job whose host does not resolve still downloads through it: squid resolves host names
// itself, and its hosts file (hosts_file) maps each name of hosts to a loopback address, while
// every other name goes to a name server at 127.0.0.1 that is not there. A test serves its file
// under such a name and sends the address as entered, port included:
//   SquidProxy squid({{"files.invalid", "127.0.0.1"}});
//   request target: http://files.invalid:<nginx port>/f.bin or ftp://files.invalid:<ftp port>/f.bin
// squid then connects to 127.0.0.1 at that port: for http it forwards the request (with
// "Host: files.invalid:<port>", so a name-based nginx finds its site), for ftp it logs in
// anonymously and fetches the file in passive mode (EPSV, then PASV).
//
// The access log holds the request line that reached squid, one line per request, with the
// address as the client sent it ("GET http://files.invalid:8080/f.bin HTTP/1.1").
//
// A tunnel (CONNECT) is allowed only to the tunnel ports given, as a real proxy allows it only
// to the https port; any other is answered 403 Forbidden. Its line in the access log reads
// "CONNECT localhost:8443 HTTP/1.1".
//
// As root, squid would change to the user proxy by itself; the fixture starts it as proxy
// instead, so that it keeps the parent-death signal (see ServerProcess), and gives it its folder
// in the temporary folder. As a normal user it runs as that user. Stopping it takes a second or
// two: squid ends its event loop a second after SIGTERM.
//
// With a login, squid takes requests only with "Proxy-Authorization: Basic" for that user and
// password (its basic_ncsa_auth over an htpasswd file of MD5 crypt), and answers others 407.
class SquidProxy
{
public:
    struct Login
    {
        std::string user;
        std::string password;
    };

    // hosts: host name → loopback address, for squid's own name look-ups.
    explicit SquidProxy(std::initializer_list<std::pair<std::string, std::string>> hosts = {},
        const std::string &address = "127.0.0.1", std::vector<int> tunnelPorts = {},
        std::optional<Login> login = std::nullopt);
    ~SquidProxy();

    SquidProxy(const SquidProxy &) = delete;
    SquidProxy &operator=(const SquidProxy &) = delete;

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    std::filesystem::path AccessLog() const;
    std::filesystem::path CacheLog() const;

    // The request lines of the access log, once there are at least atLeast of them (waiting up
    // to a few seconds: squid logs a request when it ends), or what there is. Connections that
    // sent no request (such as the start-up probe) are left out.
    std::vector<std::string> RequestLines(std::size_t atLeast = 0) const;

private:
    std::vector<std::string> Configure(int port) const;
    void WritePasswordFile(const Login &login) const;
    void WriteHostsFile(std::initializer_list<std::pair<std::string, std::string>> hosts) const;

    std::string m_address;
    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_squidDir;
    std::string m_serviceName;
    std::vector<int> m_tunnelPorts;
    bool m_bLogin = false;
    std::unique_ptr<ServerProcess> m_process;
};
