#include "tests/support/SpawnProgram.h"

#include <fcntl.h>
#include <spawn.h>

pid_t SpawnProgram(std::vector<std::string> argv, std::vector<std::string> environment,
    const std::string &output, const std::string &errors)
{
    std::vector<char *> argvPointers, environmentPointers;
    for (std::string &argument : argv)
        argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    for (std::string &variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(
        &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(),
            environmentPointers.data())
        != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
