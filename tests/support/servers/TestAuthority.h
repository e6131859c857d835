#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A certificate authority of the test's own, made at run time with the openssl command in a
// temporary folder, and the server certificates the TLS tests need, each with its key (EC
// P-256, quick to make). The authority is trusted only where the test says so
// (TrustInThisProcess); nothing of the system's trust store changes.
//
//   TestAuthority authority;
//   authority.TrustInThisProcess();
//   NginxServer nginx({authority.Site(TestAuthority::Certificate::Valid)});
//   … a TLS client for 127.0.0.1 or localhost at nginx.TlsPort(0) verifies it …
class TestAuthority
{
public:
    enum class Certificate {
        Valid, // for 127.0.0.1, ::1 and localhost, from the authority, valid today
        OtherName, // from the authority, but for other.invalid only
        Expired, // for 127.0.0.1 and localhost, valid for a day in 2020
        NotYetValid, // for 127.0.0.1 and localhost, valid from ten years on
        SelfSigned, // for 127.0.0.1 and localhost, signed with its own key
        UnknownAuthority, // for 127.0.0.1 and localhost, from an authority nobody trusts
        CommonNameOnly, // from the authority, named localhost only in its subject (no SAN)
    };

    struct KeyPair
    {
        std::filesystem::path certificate; // PEM
        std::filesystem::path key; // PEM, unencrypted
    };

    // Makes the authority and every certificate. Throws std::runtime_error, quoting openssl's
    // output, when openssl fails.
    TestAuthority();
    ~TestAuthority();

    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    const std::filesystem::path &AuthorityCertificate() const { return m_authorityCertificate; }
    const KeyPair &Server(Certificate which) const { return m_servers.at(which); }

    // Points OpenSSL's default trust store in this process at this authority alone:
    // SSL_CERT_FILE names its certificate, SSL_CERT_DIR an empty folder. Call it before the test
    // starts threads of its own; the destructor puts back what was there.
    void TrustInThisProcess();

private:
    void Run(const std::vector<std::string> &arguments) const;
    void WriteConfig() const;

    TempDir m_dir;
    std::filesystem::path m_authorityCertificate;
    std::map<Certificate, KeyPair> m_servers;
    bool m_trusted = false;
    std::map<std::string, std::optional<std::string>> m_savedEnvironment;
};
