#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <filesystem>
#include <memory>
#include <string>

// pure-ftpd (Debian's, installed or unpacked by scripts/install-deps.sh --tests, see
// UnpackedPrograms.h) serving RootDir() to anonymous users only, read-only, in the foreground,
// on 127.0.0.1 and a port chosen at run time. It names a transfer's size only in kbytes
// ("150 48.8 kbytes to download"), and none for a small file, but answers SIZE.
//
// pure-ftpd serves anonymous users the home folder of the user "ftp", confined to it by chroot.
// So it runs in a mount namespace of its own (unshare), where RootDir() is mounted over that
// folder: nothing outside the server sees the mount. Needs root, for the namespace and for the
// chroot. Tests call Unavailable() first and skip with its reason.
//
// Given a rate, it sends to anonymous users at most that many KiB a second, so that a test can
// have it die in the middle of a file.
class PureFtpdServer
{
public:
    explicit PureFtpdServer(int kibPerSecond = 0);
    ~PureFtpdServer();

    PureFtpdServer(const PureFtpdServer &) = delete;
    PureFtpdServer &operator=(const PureFtpdServer &) = delete;

    // Empty when a PureFtpdServer can run here; otherwise why not, for GTEST_SKIP().
    static std::string Unavailable();

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }

    // Ends the server and its sessions at once (SIGKILL), as a server that dies does: both
    // connections of a session close with no last reply.
    void Die();

private:
    std::string m_address = "127.0.0.1";
    int m_port = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
