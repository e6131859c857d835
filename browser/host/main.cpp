// dawnfetch-browser-host: the browser's native messaging host for the Dawnfetch extension. Each
// message names one link; the host hands it to the running program (starting it where none
// runs) and answers {"ok":true} once the link is an entry of the download list, or
// {"ok":false,"error":"…"} with nothing added.

#include "browser/host/BrowserMessage.h"
#include "browser/host/HostTexts.h"
#include "browser/host/JsonValue.h"
#include "browser/host/NativeMessage.h"
#include "browser/host/ProgramHandOver.h"

#include <csignal>
#include <string>
#include <unistd.h>

namespace {

bool Answer(const std::string &error)
{
    return WriteNativeMessage(STDOUT_FILENO,
        error.empty() ? std::string(R"({"ok":true})")
                      : R"({"ok":false,"error":)" + JsonQuoted(error) + "}");
}

} // namespace

int main()
{
    // A browser that goes away while an answer is written ends nothing but the write.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string program = ProgramBesideHost();
    std::string message;
    for (;;) {
        switch (ReadNativeMessage(STDIN_FILENO, message)) {
        case FrameRead::End:
            return 0;
        case FrameRead::TooLarge:
            // The rest of the stream cannot be told from the message: nothing more is read.
            Answer(HostTexts::kTooLarge);
            return 1;
        case FrameRead::CutShort:
            Answer(HostTexts::kCutShort);
            return 1;
        case FrameRead::Message:
            break;
        }
        auto read = ReadBrowserMessage(message);
        const std::string error = std::holds_alternative<std::string>(read)
            ? std::get<std::string>(read)
            : HandToProgram(std::get<BrowserLink>(read), program);
        if (!Answer(error))
            return 1;
    }
}
