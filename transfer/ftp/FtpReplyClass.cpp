#include "transfer/ftp/FtpReplyClass.h"

namespace {

constexpr const char *kHavingProblems = "Website is having problems";

// One cell of the table: what a reply means for the download.
struct FtpVerdict
{
    bool goOn = true;
    const char *message = nullptr; // the failure, when not going on
    bool final = false; // no further attempt may be made

    Step AsStep() const { return goOn ? Step::GoOn() : Step::Failed(message, final); }
};

constexpr FtpVerdict kGoOn {};
constexpr FtpVerdict Retryable(const char *message)
{
    return {false, message, false};
}
constexpr FtpVerdict Final(const char *message)
{
    return {false, message, true};
}

// Rows by what the reply answers; columns 1xx, 2xx, 3xx, 4xx, 5xx, any other code.
constexpr FtpVerdict kGreeting[] = {
    Retryable("Website is busy"),
    kGoOn,
    Retryable(kHavingProblems),
    Retryable("Problem starting new session on Website"),
    Retryable(kHavingProblems),
    Retryable(kHavingProblems),
};
constexpr FtpVerdict kUser[] = {
    Retryable(kFtpRejected),
    kGoOn,
    kGoOn,
    Retryable(kFtpRejected),
    Final(kFtpProhibits),
    Retryable(kFtpRejected),
};
constexpr FtpVerdict kPass[] = {
    Retryable(kFtpRejected),
    kGoOn,
    Final(kFtpProhibits),
    Retryable(kFtpRejected),
    Final(kFtpProhibits),
    Retryable(kFtpRejected),
};
constexpr FtpVerdict kCommand[] = {
    Retryable(kFtpRejected),
    kGoOn,
    Retryable(kFtpRejected),
    Retryable(kFtpRejected),
    Final(kFtpProhibits),
    Retryable(kFtpRejected),
};
// A name list answered in the 500s goes on to the retrieve, whose own reply decides: some
// servers refuse to list a plain file although they serve it. A missing file still ends with
// the retrieve's 550. So does a 450 (proftpd's answer for a missing file; see
// ClassifyFtpReply). A listing whose data connection failed counts as kFailedListingCode.
constexpr FtpVerdict kNameList[] = {
    Retryable(kFtpRejected),
    kGoOn,
    Retryable(kFtpRejected),
    Retryable(kFtpRejected),
    kGoOn,
    Retryable(kFtpRejected),
};
constexpr FtpVerdict kRetrieve[] = {
    kGoOn,
    Retryable(kFtpProblem),
    Retryable(kFtpRejected),
    Retryable(kFtpRejected),
    Final(kFtpProhibits),
    Retryable(kFtpRejected),
};

const FtpVerdict *Row(FtpReplyTo replyTo)
{
    switch (replyTo) {
    case FtpReplyTo::Greeting:
        return kGreeting;
    case FtpReplyTo::User:
        return kUser;
    case FtpReplyTo::Pass:
        return kPass;
    case FtpReplyTo::Command:
        return kCommand;
    case FtpReplyTo::NameList:
        return kNameList;
    case FtpReplyTo::Retrieve:
        return kRetrieve;
    }
    return kCommand;
}

} // namespace

Step ClassifyFtpReply(FtpReplyTo replyTo, FtpSenderResult result, const int &code)
{
    if (result == kSenderCancelled)
        return Step::Cancelled();
    if (result != kReplyComplete)
        return Retryable(kFtpProblem).AsStep();
    if (replyTo == FtpReplyTo::User && code == 332)
        return Final(kFtpRejected).AsStep();
    if (replyTo == FtpReplyTo::NameList && code == kNameListUnavailable)
        return kGoOn.AsStep();
    const int hundreds = code / 100;
    const int column = hundreds >= 1 && hundreds <= 5 ? hundreds - 1 : 5;
    return Row(replyTo)[column].AsStep();
}

Step RequireCompleteReply(FtpSenderResult result, const char *failure)
{
    if (result == kSenderCancelled)
        return Step::Cancelled();
    return result == kReplyComplete ? Step::GoOn() : Step::Failed(failure);
}
