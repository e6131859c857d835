#include "tests/support/CliRun.h"

#include "settings/DataProtector.h"
#include "settings/Keyring.h"
#include "tests/support/Eventually.h"
#include "tests/support/Files.h"
#include "tests/support/SpawnProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

int ExitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

CliRun::CliRun(std::string systemBus)
    : m_settings(m_home.File(".config/Orrin Software Corporation/Dawnfetch.conf"),
        std::make_shared<DataProtector>(m_home.File("key"), Keyring()))
    , m_systemBus(std::move(systemBus))
{
    std::filesystem::create_directories(m_home.Path() / ".config");
    // The settings file lives where the program looks for it; the first run has none.
    m_settings.WriteString("Dawnfetch", "isDialUp", "NO");
}

CliRun::~CliRun()
{
    if (m_pid > 0) {
        Signal(SIGKILL);
        Wait();
    }
}

void CliRun::StartWithHome(const CliRun &home, const std::vector<std::string> &arguments)
{
    m_pid = SpawnProgram(Command(arguments), EnvironmentIn(home.m_home.Path()), Out(), Err());
    ASSERT_GT(m_pid, 0);
}

void CliRun::StartOn(const std::vector<std::string> &arguments, int output, int errors)
{
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_pid = SpawnProgramOn(Command(arguments), Environment(), input, output, errors);
    ::close(input);
    ASSERT_GT(m_pid, 0);
}

std::vector<std::string> CliRun::Environment() const
{
    return EnvironmentIn(m_home.Path());
}

std::vector<std::string> CliRun::EnvironmentIn(const std::filesystem::path &folder) const
{
    std::vector<std::string> environment {
        "HOME=" + folder.string(),
        "XDG_CONFIG_HOME=" + (folder / ".config").string(),
        "XDG_DATA_HOME=" + (folder / ".local/share").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-test-bus",
        "DBUS_SYSTEM_BUS_ADDRESS=" + m_systemBus,
        "PATH=/usr/bin:/bin",
    };
    environment.insert(environment.end(), m_environment.begin(), m_environment.end());
    return environment;
}

std::vector<std::string> CliRun::Command(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv {DAWNFETCH_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

int CliRun::Wait()
{
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return ExitStatus(status);
}

int CliRun::Run(const std::vector<std::string> &arguments)
{
    Start(arguments);
    return Wait();
}

int CliRun::RunAtMost(const std::vector<std::string> &arguments, std::chrono::milliseconds limit)
{
    Start(arguments);
    return WaitAtMost(limit);
}

int CliRun::WaitAtMost(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Signal(SIGKILL);
            Wait();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    return ExitStatus(status);
}

void CliRun::Signal(int signal) const
{
    ::kill(m_pid, signal);
}

std::string CliRun::Output() const
{
    return ReadFileText(Out());
}

std::string CliRun::Errors() const
{
    return ReadFileText(Err());
}

bool CliRun::WaitForOutput(const std::string &text) const
{
    return Eventually(
        [&] { return Output().find(text) != std::string::npos; }, std::chrono::seconds(20));
}
