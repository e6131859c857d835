#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// proftpd (Debian's, installed or unpacked by scripts/install-deps.sh --tests, see
// UnpackedPrograms.h), standalone in the foreground, serving RootDir() to anonymous users,
// read-only, on 127.0.0.1 and a port chosen at run time. It answers the name list of a missing
// file with 450, and the retrieve of one with 550.
//
// Needs root: it confines anonymous sessions to their folder with chroot, as the user "ftp".
// Tests call Unavailable() first and skip with its reason.
class ProftpdServer
{
public:
    ProftpdServer();
    ~ProftpdServer();

    ProftpdServer(const ProftpdServer &) = delete;
    ProftpdServer &operator=(const ProftpdServer &) = delete;

    // Empty when a ProftpdServer can run here; otherwise why not, for GTEST_SKIP().
    static std::string Unavailable();

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }
    // proftpd's log of the sessions, and each transfer's line.
    std::filesystem::path Log() const;

private:
    std::vector<std::string> Configure(int port) const;

    std::string m_address = "127.0.0.1";
    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
