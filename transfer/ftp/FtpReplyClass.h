#pragma once

#include "transfer/ftp/FtpSenderResult.h"
#include "transfer/net/Step.h"

// The replies of an FTP retrieval, by what they answer.
enum class FtpReplyTo {
    Greeting,
    User,
    Pass,
    Command, // type A, port (or EPRT, EPSV, PASV), type I, the second one
    NameList,
    Retrieve,
};

// The code FtpControl::SendNlst gives a name list whose data connection failed, as no server
// sent it: one in the 400s, which the name list's row below takes as a retryable rejection.
inline constexpr int kFailedListingCode = 400;
// "File unavailable" to a name list, which proftpd gives for a missing file: the retrieve decides.
inline constexpr int kNameListUnavailable = 450;

inline constexpr const char *kFtpRejected = "Website rejected the download request at this time";
inline constexpr const char *kFtpProhibits = "Website prohibits the download";
inline constexpr const char *kFtpProblem = "Problem detected at Website";

// Classifies the reply to one command by its sender's result and its code's hundreds: the
// attempt goes on, fails (retryable or final), or ends silently after a cancel request. `code` is
// taken by reference, so that a call whose other argument is the sender that sets it
// (`ClassifyFtpReply(FtpReplyTo::User, channel.SendUser(code), code)`) reads the code the sender
// set, whatever the order in which the arguments are evaluated.
Step ClassifyFtpReply(FtpReplyTo replyTo, FtpSenderResult result, const int &code);

// A step that either completes or fails with `failure`, retryable, whatever the reply's code.
Step RequireCompleteReply(FtpSenderResult result, const char *failure);
