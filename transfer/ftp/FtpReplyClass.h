#pragma once

#include "transfer/ftp/FtpControl.h"

// The replies of an FTP retrieval, by what they answer.
enum class FtpReplyTo {
    Greeting,
    User,
    Pass,
    Command, // type A, port (or EPRT, EPSV, PASV), type I, the second one
    NameList,
    Retrieve,
};

// What a reply means for the download.
struct FtpVerdict
{
    bool goOn = true;
    const char *message = nullptr; // the failure, when not going on
    bool final = false; // no further attempt may be made
};

// The code FtpControl::SendNlst gives a name list whose data connection failed, as no server
// sent it: one in the 400s, which the name list's row below takes as a retryable rejection.
inline constexpr int kFailedListingCode = 400;

inline constexpr const char *kFtpRejected = "Website rejected the download request at this time";
inline constexpr const char *kFtpProhibits = "Website prohibits the download";
inline constexpr const char *kFtpProblem = "Problem detected at Website";

// Classifies the reply to one command by its sender's result and its code's hundreds.
FtpVerdict ClassifyFtpReply(FtpReplyTo replyTo, FtpSenderResult result, int code);
