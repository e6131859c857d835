#pragma once

#include "tests/support/servers/ScriptedServer.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

// One job of the fault soak: the server's side of it, drawn at random, and how it must end.
struct SoakJob
{
    enum class Fault {
        None, // the whole file arrives
        CloseAtByte, // the server closes the connection at a random byte of what it sends
        Silence, // the server stops answering for longer than the inactivity limit
        Refusal, // nothing listens: the connect is refused
        FtpReplyCode, // an FTP reply that fails the download, from the classification table
        Cancel, // the user cancels at a random moment
    };
    enum class Ending { Success, Failure, Cancel };

    Fault fault = Fault::None;
    bool ftp = false;
    std::string fileName; // unique to the job, so its report lines are its own
    std::string body; // the file as the server has it
    // One script per connection; none when nothing listens.
    std::vector<ScriptedServer::Script> scripts;
    std::string retries = "0";
    std::chrono::milliseconds inactivityLimit {0};
    // When the user cancels, counted from the OK.
    std::optional<std::chrono::milliseconds> cancelAfter;

    // How the job ends when no cancel reaches it.
    Ending ending = Ending::Success;
    // The message of the worker's failure line, when the job fails.
    std::string failure;
    // Whether a failed first attempt is retried.
    bool retried = false;
};

const char *FaultName(SoakJob::Fault fault);

// Draws the next job of the soak; `index` makes its file name.
SoakJob DrawSoakJob(std::mt19937 &random, std::size_t index);
