#pragma once

#include "settings/FileSettingsStore.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// dawnfetch-cli run as a process, as a user runs it: a home folder of its own (its settings file
// saying the computer is connected directly), no session bus, the system bus the test gives it
// (none unless told), its output and errors in files. A run still going at the end is killed.
class CliRun
{
public:
    explicit CliRun(std::string systemBus = "unix:path=/nonexistent/dawnfetch-test-system-bus");
    ~CliRun();

    CliRun(const CliRun &) = delete;
    CliRun &operator=(const CliRun &) = delete;

    // Starts the program with `arguments`.
    void Start(const std::vector<std::string> &arguments) { StartWithHome(*this, arguments); }
    // The same in the home folder (settings, Desktop) of `home`; the output stays this run's.
    void StartWithHome(const CliRun &home, const std::vector<std::string> &arguments);
    // The same with standard output and errors on `output` and `errors` (a pipe, a terminal),
    // standard input on /dev/null.
    void StartOn(const std::vector<std::string> &arguments, int output, int errors);

    // The environment the program runs with, in this run's home folder.
    std::vector<std::string> Environment() const;
    // The program and its `arguments`.
    static std::vector<std::string> Command(const std::vector<std::string> &arguments);

    // Waits for the program's end and gives its exit status, or 128 and the signal that ended it.
    int Wait();
    int Run(const std::vector<std::string> &arguments);
    // Runs the program, killing it when it has not ended after `limit`: then -1.
    int RunAtMost(const std::vector<std::string> &arguments, std::chrono::milliseconds limit);
    // Waits for the end of a program started before, killing it after `limit`: then -1.
    int WaitAtMost(std::chrono::milliseconds limit);
    void Signal(int signal) const;

    std::string Out() const { return m_home.File("stdout"); }
    std::string Err() const { return m_home.File("stderr"); }
    std::string Output() const;
    std::string Errors() const;
    // Whether the output comes to hold `text` within 20 seconds.
    bool WaitForOutput(const std::string &text) const;
    std::filesystem::path Desktop() const { return m_home.Path() / "Desktop"; }

    TempDir m_home;
    // More of the program's environment, as NAME=value.
    std::vector<std::string> m_environment;
    FileSettingsStore m_settings;

private:
    // The environment with the home folder `folder` and this run's system bus.
    std::vector<std::string> EnvironmentIn(const std::filesystem::path &folder) const;

    std::string m_systemBus;
    pid_t m_pid = -1;
};
