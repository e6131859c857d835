#include "remoteaccess/pppd/PppdErrors.h"

#include <array>

namespace {

// Texts for pppd's documented exit statuses 1 to 19, by status.
constexpr std::array<const char *, kPppdLastDocumentedStatus + 1> kStatusTexts = {
    nullptr,
    "pppd met a fatal error",
    "pppd refused the options it was given",
    "pppd is not allowed to run here (it is not setuid root)",
    "The kernel has no PPP support",
    "pppd was told to stop",
    "The serial port could not be locked",
    "The serial port could not be opened",
    "The connect script failed",
    "The pty command could not be run",
    "The PPP negotiation failed",
    "The remote computer did not authenticate itself",
    "The link was idle and has been closed",
    "The connect time limit was reached",
    "Callback was agreed: wait for the call",
    "The remote computer stopped answering",
    "The modem hung up",
    "The line is looped back",
    "The init script failed",
    "The remote computer refused the user name or password",
};

} // namespace

const char *PppdErrorText(std::uint32_t code)
{
    if (code < kStatusTexts.size())
        return kStatusTexts[code];
    switch (code) {
    case kPppdErrorNoSuchEntry:
        return "The dial-up entry does not exist";
    case kPppdErrorEntryUnreadable:
        return "The dial-up entry could not be read";
    case kPppdErrorCannotStart:
        return "pppd could not be started";
    case kPppdErrorStopped:
        return "pppd stopped unexpectedly";
    case kPppdErrorAbandoned:
        return "The dial was broken off";
    case kPppdErrorNoInterfaces:
        return "The network interfaces could not be read";
    default:
        return nullptr;
    }
}
