#pragma once

#include "transfer/net/SocketWaits.h"

#include <string>
#include <string_view>
#include <utility>

// How one stage of an attempt ended: the attempt goes on to the next stage, a cancel request
// broke the stage off (the attempt then ends with no line), or the stage failed with `message`,
// `final` when no further attempt may be made. Every stage (the connect, the tunnel, the TLS
// handshake, an FTP command's classified reply, the status check, a redirect, the listener)
// returns one, and Attempt::Settle ends the attempt on any but GoOn.
struct Step
{
    enum class Kind {
        GoOn,
        Cancelled,
        Failed,
    };
    Kind kind = Kind::GoOn;
    std::string message; // Failed only
    bool final = false; // Failed only

    static Step GoOn() { return {}; }
    static Step Cancelled() { return {Kind::Cancelled, {}, false}; }
    static Step Failed(std::string message, bool final = false)
    {
        return {Kind::Failed, std::move(message), final};
    }
    // A socket call's result: Ok goes on, Failed fails with `failure`, retryable. The text is
    // copied only on a failure, so that a data loop's step per chunk allocates nothing.
    static Step FromIo(IoResult result, std::string_view failure)
    {
        switch (result) {
        case IoResult::Ok:
            return GoOn();
        case IoResult::Cancelled:
            return Cancelled();
        case IoResult::Failed:
            break;
        }
        return Failed(std::string(failure));
    }

    bool GoesOn() const { return kind == Kind::GoOn; }

    friend bool operator==(const Step &, const Step &) = default;
};
