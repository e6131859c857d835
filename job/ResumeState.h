#pragma once

#include "job/PartFileMark.h"

#include <cstdint>
#include <string>

// What a job's last failed or cancelled attempt left for the next one to resume: its part file,
// the validator (ETag or Last-Modified) of the HTTP response it came from, the whole file's size
// as the first answer gave it (a Content-Length, a Content-Range total, the count of the FTP
// reply to the retrieve; -1 while none is known), the first answer's Content-Type, which an
// answer to a resume must not turn into a web page, and whether the FTP server sent the whole
// file in answer to a restart. One value: what forgets it forgets all of it (`= {}`).
struct ResumeState
{
    PartFileMark partFile;
    std::string validator;
    std::int64_t wholeFileSize = -1;
    std::string contentType;
    bool restIgnored = false;

    // Something is left to resume.
    bool HasPart() const { return !partFile.partName.empty(); }

    friend bool operator==(const ResumeState &, const ResumeState &) = default;
};
