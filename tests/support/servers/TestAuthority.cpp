#include "tests/support/servers/TestAuthority.h"

#include "tests/support/servers/LogFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

extern char **environ;

namespace {

constexpr char kOpenssl[] = "/usr/bin/openssl";
constexpr char kCurve[] = "ec_paramgen_curve:prime256v1";
constexpr const char *kTrustVariables[] = {"SSL_CERT_FILE", "SSL_CERT_DIR"};

} // namespace

TestAuthority::TestAuthority()
    : m_authorityCertificate(m_dir.Path() / "authority" / "ca.crt")
{
    const std::filesystem::path &dir = m_dir.Path();
    for (const char *authority : {"authority", "unknown"}) {
        std::filesystem::create_directories(dir / authority / "issued");
        std::ofstream(dir / authority / "index.txt", std::ios::trunc);
        std::ofstream(dir / authority / "serial", std::ios::trunc) << "1000\n";
    }
    std::filesystem::create_directory(dir / "empty");
    WriteConfig();
    const std::string config = (dir / "openssl.cnf").string();

    for (const char *authority : {"authority", "unknown"}) {
        const std::filesystem::path folder = dir / authority;
        Run({"req", "-config", config, "-x509", "-new", "-newkey", "ec", "-pkeyopt", kCurve,
            "-nodes", "-keyout", (folder / "ca.key").string(), "-out", (folder / "ca.crt").string(),
            "-days", "2", "-subj", std::string("/CN=Dawnfetch test ") + authority, "-extensions",
            "authority_ext"});
    }

    struct Issued
    {
        Certificate which;
        const char *name;
        const char *authority; // the [ca] section that signs it
        const char *extensions;
        const char *startDate; // none: now
        const char *endDate;
    };
    const Issued issued[] = {
        {Certificate::Valid, "valid", "authority_ca", "local_ext", nullptr, nullptr},
        {Certificate::OtherName, "other", "authority_ca", "other_ext", nullptr, nullptr},
        {Certificate::Expired, "expired", "authority_ca", "local_ext", "20200101000000Z",
            "20200102000000Z"},
        {Certificate::NotYetValid, "future", "authority_ca", "local_ext", "20400101000000Z",
            "20400102000000Z"},
        {Certificate::UnknownAuthority, "unknown", "unknown_ca", "local_ext", nullptr, nullptr},
        {Certificate::CommonNameOnly, "localhost", "authority_ca", "name_only_ext", nullptr,
            nullptr},
    };
    for (const Issued &server : issued) {
        const KeyPair pair {
            dir / (std::string(server.name) + ".crt"), dir / (std::string(server.name) + ".key")};
        const std::string request = (dir / (std::string(server.name) + ".csr")).string();
        Run({"req", "-config", config, "-new", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes",
            "-keyout", pair.key.string(), "-out", request, "-subj",
            std::string("/CN=") + server.name});
        std::vector<std::string> sign {"ca", "-config", config, "-name", server.authority, "-batch",
            "-notext", "-in", request, "-out", pair.certificate.string(), "-extensions",
            server.extensions};
        if (server.startDate)
            sign.insert(sign.end(), {"-startdate", server.startDate, "-enddate", server.endDate});
        else
            sign.insert(sign.end(), {"-days", "2"});
        Run(sign);
        m_servers[server.which] = pair;
    }

    const KeyPair selfSigned {dir / "self.crt", dir / "self.key"};
    Run({"req", "-config", config, "-x509", "-new", "-newkey", "ec", "-pkeyopt", kCurve, "-nodes",
        "-keyout", selfSigned.key.string(), "-out", selfSigned.certificate.string(), "-days", "2",
        "-subj", "/CN=127.0.0.1", "-extensions", "self_ext"});
    m_servers[Certificate::SelfSigned] = selfSigned;
}

TestAuthority::~TestAuthority()
{
    if (!m_trusted)
        return;
    for (const auto &[name, value] : m_savedEnvironment) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void TestAuthority::TrustInThisProcess()
{
    if (!m_trusted) {
        for (const char *name : kTrustVariables) {
            const char *value = std::getenv(name);
            m_savedEnvironment[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    m_trusted = true;
    ::setenv("SSL_CERT_FILE", m_authorityCertificate.c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_dir.Path() / "empty").c_str(), 1);
}

void TestAuthority::WriteConfig() const
{
    const std::filesystem::path &dir = m_dir.Path();
    std::ofstream out(dir / "openssl.cnf", std::ios::trunc);
    for (const char *authority : {"authority", "unknown"}) {
        const std::string folder = (dir / authority).string();
        out << "[" << authority << "_ca]\n"
            << "database = " << folder << "/index.txt\n"
            << "new_certs_dir = " << folder << "/issued\n"
            << "serial = " << folder << "/serial\n"
            << "certificate = " << folder << "/ca.crt\n"
            << "private_key = " << folder << "/ca.key\n"
            << "default_md = sha256\n"
            << "policy = any_name\n"
            << "unique_subject = no\n"
            << "email_in_dn = no\n"
            << "copy_extensions = none\n\n";
    }
    out << "[any_name]\n"
        << "commonName = supplied\n\n"
        << "[req]\n"
        << "distinguished_name = request_name\n"
        << "prompt = no\n\n"
        << "[request_name]\n"
        << "CN = unused\n\n"
        << "[authority_ext]\n"
        << "basicConstraints = critical, CA:TRUE\n"
        << "keyUsage = critical, keyCertSign, cRLSign\n"
        << "subjectKeyIdentifier = hash\n\n";
    for (const auto &[section, names] :
        {std::pair {"local_ext", "IP:127.0.0.1, IP:::1, DNS:localhost"},
            std::pair {"other_ext", "DNS:other.invalid"}}) {
        out << "[" << section << "]\n"
            << "basicConstraints = critical, CA:FALSE\n"
            << "keyUsage = critical, digitalSignature\n"
            << "extendedKeyUsage = serverAuth\n"
            << "subjectKeyIdentifier = hash\n"
            << "authorityKeyIdentifier = keyid\n"
            << "subjectAltName = " << names << "\n\n";
    }
    // As certificates were made before names went into subjectAltName.
    out << "[name_only_ext]\n"
        << "basicConstraints = critical, CA:FALSE\n"
        << "keyUsage = critical, digitalSignature\n"
        << "extendedKeyUsage = serverAuth\n"
        << "subjectKeyIdentifier = hash\n"
        << "authorityKeyIdentifier = keyid\n\n";
    // As a self-signed certificate usually comes: its own authority.
    out << "[self_ext]\n"
        << "basicConstraints = critical, CA:TRUE\n"
        << "subjectKeyIdentifier = hash\n"
        << "subjectAltName = IP:127.0.0.1, DNS:localhost\n";
    if (!out)
        throw std::runtime_error("could not write the openssl configuration");
}

void TestAuthority::Run(const std::vector<std::string> &arguments) const
{
    const std::filesystem::path output = m_dir.Path() / "openssl.log";
    std::vector<char *> argv {const_cast<char *>(kOpenssl)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, kOpenssl, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("could not start ") + kOpenssl);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + arguments.front() + " failed\n" + LogTail(output));
}
