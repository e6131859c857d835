#pragma once

// The result of an FTP command sender or of a reply read (FtpControl), before the reply is
// classified (ClassifyFtpReply).
enum FtpSenderResult : int {
    kNoCompleteReply = 1, // not sent whole, a receive failed, or the server closed first
    kReplyComplete = 2, // a complete reply arrived; its code is in the out-parameter
    kSenderCancelled = 3, // a cancel request broke a call off: the attempt ends silently
};
