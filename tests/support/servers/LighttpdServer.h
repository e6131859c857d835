#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// lighttpd (/usr/sbin/lighttpd) serving RootDir(), in which the test writes its files, on a port
// of 127.0.0.1 chosen at run time, in the foreground. Its access log holds one line per request,
// the request line as it arrived ("GET /f.bin HTTP/1.1").
class LighttpdServer
{
public:
    LighttpdServer();
    ~LighttpdServer();

    LighttpdServer(const LighttpdServer &) = delete;
    LighttpdServer &operator=(const LighttpdServer &) = delete;

    // Why no lighttpd can run here, or nothing.
    static std::string Unavailable();

    int Port() const { return m_port; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }

    // The request lines of the access log, once there are at least atLeast of them (waiting up
    // to a few seconds for them), or what there is.
    std::vector<std::string> RequestLines(std::size_t atLeast = 0) const;

private:
    std::vector<std::string> Configure(int port) const;
    std::filesystem::path AccessLog() const { return m_dir.Path() / "access.log"; }
    std::filesystem::path ErrorLog() const { return m_dir.Path() / "error.log"; }

    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
