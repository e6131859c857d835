#include "transfer/ftp/FtpResume.h"

std::string RestCommand(std::uint64_t offset)
{
    return "rest " + std::to_string(offset) + "\r\n";
}

bool RestResumes(FtpSenderResult result, int code)
{
    return result == kReplyComplete && code == 350;
}
