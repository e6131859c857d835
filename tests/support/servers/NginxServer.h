#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// nginx (/usr/sbin/nginx) serving RootDir(), in which the test writes its files, on a port chosen
// at run time. It runs in the foreground as a single process (no master, no workers), so it never
// changes user: it works the same as root and as a normal user.
//
// With an empty serverName the files are served by the default server, whatever the Host line
// says (or when there is none). With a serverName the default server answers 404 to everything
// and the files live under a name-based server of that name: only a request whose Host line names
// it (with or without ":port") gets them. A client that connects straight to the server by the
// name it puts in the Host line needs a name that resolves: use the address itself
// (NginxServer nginx("127.0.0.1")) or "localhost". Behind a SquidProxy any name will do.
//
// The access log holds one line per request, the request line as it arrived
// ("GET /f.bin HTTP/1.1").
//
// Given TLS sites, it also serves RootDir() over TLS, each site on a port of its own
// (TlsPort(i)) with its own certificate, whatever name the client asks for:
//   NginxServer nginx({NginxServer::TlsSite {certificate, key}});
//
// Server lines, when given, go into every server block, plain and TLS, such as redirects that
// name the ports chosen at run time:
//   NginxServer nginx({site}, "127.0.0.1", [](int port, const std::vector<int> &tlsPorts) {
//       return "location = /old { return 301 https://localhost:" + std::to_string(tlsPorts[0])
//           + "/new; }";
//   });
class NginxServer
{
public:
    // The plain port and the TLS sites' ports → nginx lines.
    using ServerLines = std::function<std::string(int port, const std::vector<int> &tlsPorts)>;

    struct TlsSite
    {
        std::filesystem::path certificate; // PEM, the chain the server sends
        std::filesystem::path key;
        // nginx's ssl_protocols, such as "TLSv1.1" for a server too old to talk to; empty:
        // nginx's own choice.
        std::string protocols = {};
    };

    explicit NginxServer(
        const std::string &serverName = {}, const std::string &address = "127.0.0.1");
    explicit NginxServer(std::vector<TlsSite> tlsSites, const std::string &address = "127.0.0.1",
        ServerLines serverLines = {});
    ~NginxServer();

    NginxServer(const NginxServer &) = delete;
    NginxServer &operator=(const NginxServer &) = delete;

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    // The port of the TLS site given at index site.
    int TlsPort(std::size_t site) const;
    const std::string &ServerName() const { return m_serverName; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }
    std::filesystem::path AccessLog() const;
    std::filesystem::path ErrorLog() const;

    // The request lines of the access log, once there are at least atLeast of them (waiting up
    // to a few seconds for them), or what there is.
    std::vector<std::string> RequestLines(std::size_t atLeast = 0) const;
    // The same for the lines of a second log that shows what a request carried:
    // "host|request line|Cookie|Referer|User-Agent", each "-" when the request had none.
    std::vector<std::string> HeaderLines(std::size_t atLeast = 0) const;

private:
    std::vector<std::string> Configure(int port) const;

    std::string m_serverName;
    std::vector<TlsSite> m_tlsSites;
    ServerLines m_serverLines;
    std::vector<int> m_tlsPorts;
    std::string m_address;
    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
