#include "tests/support/servers/PureFtpdServer.h"

#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/UnpackedPrograms.h"

#include <pwd.h>

#include <stdexcept>
#include <system_error>

namespace {

constexpr char kUnshare[] = "/usr/bin/unshare";
constexpr char kShell[] = "/bin/sh";
// Mounts $0 over $1, then runs the rest of the arguments in place of the shell.
constexpr char kMountThenRun[] = "/bin/mount --bind \"$0\" \"$1\" && shift && exec \"$@\"";

std::filesystem::path Program()
{
    return InstalledOrUnpacked("/usr/sbin/pure-ftpd");
}

// The anonymous users' folder: the home folder of the user "ftp"; empty when there is none.
std::string AnonymousHome()
{
    const passwd *ftp = ::getpwnam("ftp");
    return ftp && ftp->pw_dir ? ftp->pw_dir : "";
}

} // namespace

PureFtpdServer::PureFtpdServer(int kibPerSecond)
    : m_rootDir(m_dir.Path() / "ftp")
{
    const std::string why = Unavailable();
    if (!why.empty())
        throw std::runtime_error(why);
    std::filesystem::create_directory(m_rootDir);
    std::filesystem::permissions(m_rootDir, std::filesystem::perms(0755));
    const std::string home = AnonymousHome();
    const std::filesystem::path output = m_dir.Path() / "output.log";
    m_process = ServerProcess::Start("pure-ftpd", m_address, m_port,
        ServerProcess::Ready::Greets220, output,
        [this, home, kibPerSecond](int chosen) {
            std::vector<std::string> argv {kUnshare, "--mount", "--propagation", "private", "--",
                kShell, "-c", kMountThenRun, m_rootDir.string(), home, Program().string(), "--bind",
                m_address + "," + std::to_string(chosen), "--anonymousonly",
                "--anonymouscantupload", "--dontresolve"};
            if (kibPerSecond > 0)
                argv.push_back("--anonymousbandwidth=" + std::to_string(kibPerSecond));
            return argv;
        },
        {});
}

PureFtpdServer::~PureFtpdServer()
{
    m_process.reset();
}

std::string PureFtpdServer::Unavailable()
{
    if (Program().empty())
        return "pure-ftpd is missing: run scripts/install-deps.sh --tests";
    if (!RunningAsRoot())
        return "pure-ftpd needs root: it confines anonymous sessions to their folder with chroot, "
               "and its folder is mounted in a namespace of its own";
    std::error_code error;
    const std::string home = AnonymousHome();
    if (home.empty() || !std::filesystem::is_directory(home, error))
        return "pure-ftpd serves the home folder of the user ftp, and there is none";
    if (::access(kUnshare, X_OK) != 0)
        return std::string(kUnshare) + " is missing";
    return {};
}

void PureFtpdServer::Die()
{
    if (m_process)
        m_process->Kill();
}
