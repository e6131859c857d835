#include "tests/support/SpawnProgram.h"

#include <fcntl.h>
#include <spawn.h>

namespace {

// Starts the program with the actions that set up its descriptors.
pid_t Spawn(std::vector<std::string> &argv, std::vector<std::string> &environment,
    const posix_spawn_file_actions_t &actions)
{
    std::vector<char *> argvPointers, environmentPointers;
    for (std::string &argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    for (std::string &variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(),
            environmentPointers.data())
        != 0)
        pid = -1;
    return pid;
}

} // namespace

pid_t SpawnProgram(std::vector<std::string> argv, std::vector<std::string> environment,
    const std::string &output, const std::string &errors)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = Spawn(argv, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t SpawnProgramOn(std::vector<std::string> argv, std::vector<std::string> environment, int input,
    int output, int errors)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, errors, 2);
    const pid_t pid = Spawn(argv, environment, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
