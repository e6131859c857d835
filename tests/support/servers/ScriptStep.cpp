#include "tests/support/servers/ScriptStep.h"

#include "tests/support/servers/FtpResponder.h"

#include <utility>

namespace {

ScriptStep Make(ScriptStep::Action action)
{
    ScriptStep step;
    step.action = action;
    return step;
}

ScriptStep WithText(ScriptStep::Action action, std::string text)
{
    ScriptStep step = Make(action);
    step.text = std::move(text);
    return step;
}

} // namespace

ScriptStep ScriptStep::Send(std::string bytes)
{
    return WithText(Action::Send, std::move(bytes));
}

ScriptStep ScriptStep::SendApart(std::vector<std::string> chunks)
{
    ScriptStep step = Make(Action::SendApart);
    step.chunks = std::move(chunks);
    return step;
}

ScriptStep ScriptStep::ReadBytes(std::size_t count)
{
    ScriptStep step = Make(Action::ReadBytes);
    step.count = count;
    return step;
}

ScriptStep ScriptStep::ReadUntil(std::string marker)
{
    return WithText(Action::ReadUntil, std::move(marker));
}

ScriptStep ScriptStep::ReadLine()
{
    return ReadUntil("\n");
}

ScriptStep ScriptStep::Pause(std::chrono::milliseconds duration)
{
    ScriptStep step = Make(Action::Pause);
    step.duration = duration;
    return step;
}

ScriptStep ScriptStep::Close()
{
    return Make(Action::Close);
}

ScriptStep ScriptStep::StaySilent()
{
    return Make(Action::StaySilent);
}

ScriptStep ScriptStep::NeverAccept()
{
    return Make(Action::NeverAccept);
}

ScriptStep ScriptStep::DataConnect(std::string fromAddress)
{
    return WithText(Action::DataConnect, std::move(fromAddress));
}

ScriptStep ScriptStep::DataSend(std::string bytes)
{
    return WithText(Action::DataSend, std::move(bytes));
}

ScriptStep ScriptStep::DataClose()
{
    return Make(Action::DataClose);
}

ScriptStep ScriptStep::Call(std::function<void()> action)
{
    ScriptStep step = Make(Action::Call);
    step.call = std::move(action);
    return step;
}

ScriptStep ScriptStep::AnswerFtp(FtpResponder responder)
{
    ScriptStep step = Make(Action::AnswerFtp);
    step.ftp = std::make_shared<const FtpResponder>(std::move(responder));
    return step;
}
