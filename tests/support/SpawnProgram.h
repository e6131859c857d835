#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts `argv[0]` with the arguments after it and nothing but `environment`, its input from
// /dev/null, its output and errors into the files `output` and `errors` (made or emptied).
// Returns the child's process id, or -1 when it could not be started.
pid_t SpawnProgram(std::vector<std::string> argv, std::vector<std::string> environment,
    const std::string &output, const std::string &errors);

// The same with the child's standard input, output and errors on the open descriptors `input`,
// `output` and `errors` (a pipe, a pseudo-terminal), which the caller keeps.
pid_t SpawnProgramOn(std::vector<std::string> argv, std::vector<std::string> environment, int input,
    int output, int errors);
