#include "tests/support/servers/FtpResponder.h"

#include <utility>

FtpReply::FtpReply(std::string command, std::string reply, int occurrence)
    : command(std::move(command))
    , reply(std::move(reply))
    , occurrence(occurrence)
{ }

FtpReply::FtpReply(std::string command, std::vector<ScriptStep> steps, int occurrence)
    : command(std::move(command))
    , steps(std::move(steps))
    , occurrence(occurrence)
{ }

std::vector<ScriptStep> FtpResponder::Transfer(
    const std::string &preliminary, const std::string &data, const std::string &closing)
{
    std::vector<ScriptStep> steps {ScriptStep::Send(preliminary), ScriptStep::DataConnect(),
        ScriptStep::DataSend(data), ScriptStep::DataClose()};
    if (!closing.empty())
        steps.push_back(ScriptStep::Send(closing));
    return steps;
}
