#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// The part file an attempt left behind, as the attempt left it, so that the job's next attempt
// resumes it only if it is still that file, untouched. An empty `partName`: nothing was left.
struct PartFileMark
{
    std::string partName;
    unsigned number = 1; // the place of its final name among the numbered names
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch
    // The folder it is in, as the attempt was given it: a mark is only ever the job's own in the
    // folder the job downloads into.
    std::string folder;

    friend bool operator==(const PartFileMark &, const PartFileMark &) = default;
};
