#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// vsftpd (/usr/sbin/vsftpd, standalone, in the foreground) serving RootDir() to anonymous users,
// read-only. Active mode is allowed (the server refuses a port command that names another
// address than the client's, as vsftpd always does) and so is passive mode, on a small range of
// ports chosen at run time (squid fetches ftp:// addresses in passive mode).
//
// Port 0 chooses the port at run time. A fixed port such as 21 on an address of its own
// (127.0.0.2 …, see FindFreeLoopbackAddress) serves tests that go through an ftp:// address,
// which always means port 21.
//
// A banner replaces vsftpd's own greeting text ("220 " and the banner).
//
// Needs root: vsftpd confines anonymous sessions to their folder with chroot, and as a normal
// user (run_as_launching_user) it would resolve "/f.bin" against the machine's own root. Tests
// call Unavailable() first and skip with its reason.
//
// The data modes it takes can be narrowed to passive or active mode alone. On an IPv6 address
// ("::1") it listens on that address alone.
class VsftpdServer
{
public:
    enum class DataModes {
        Both,
        PassiveOnly, // pasv_enable=YES, port_enable=NO
        ActiveOnly, // pasv_enable=NO, port_enable=YES
    };

    explicit VsftpdServer(const std::string &address = "127.0.0.1", int port = 0,
        const std::string &banner = {}, DataModes modes = DataModes::Both);
    ~VsftpdServer();

    VsftpdServer(const VsftpdServer &) = delete;
    VsftpdServer &operator=(const VsftpdServer &) = delete;

    // Empty when a VsftpdServer can run here on address and port; otherwise why not, for
    // GTEST_SKIP().
    static std::string Unavailable(const std::string &address = "127.0.0.1", int port = 0);

    const std::string &Address() const { return m_address; }
    int Port() const { return m_port; }
    const std::filesystem::path &RootDir() const { return m_rootDir; }
    // vsftpd's log: every command and reply, and each transfer.
    std::filesystem::path Log() const;

private:
    std::vector<std::string> Configure(int port) const;

    std::string m_address;
    int m_port = 0;
    std::string m_banner;
    DataModes m_modes;
    int m_passivePorts = 0;
    TempDir m_dir;
    std::filesystem::path m_rootDir;
    std::unique_ptr<ServerProcess> m_process;
};
