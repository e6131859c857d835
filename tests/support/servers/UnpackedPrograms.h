#pragma once

#include <filesystem>
#include <string>

// Where scripts/install-deps.sh --tests unpacks the Debian FTP servers that can't be installed
// beside vsftpd (each of them conflicts with every other FTP server).
inline constexpr const char *kUnpackedServersRoot = "/opt/dawnfetch-test-servers";

// The program at `path` (such as "/usr/sbin/proftpd") as installed, else as unpacked under
// kUnpackedServersRoot; empty when neither is there.
std::filesystem::path InstalledOrUnpacked(const std::string &path);
