#pragma once

#include "job/PartFileMark.h"
#include "transfer/checkpoint/PartCheckpoint.h"

#include <optional>
#include <string>

class CheckpointStore;

// A part file that an earlier run of the same download left (a Ctrl-C, a crash, a reboot), cut
// back to its last checkpoint, ready to be resumed.
struct OwnPart
{
    // For DownloadFile::Open, which takes the part file only while it is still as found, given
    // the folder as FindOwnPart was.
    PartFileMark mark;
    PartCheckpoint record;
    // The part file's bytes from OverlapStart(mark.size) on, which the resume compares.
    std::string overlap;
};

// Looks at the part files of `name` in `folder` ("NAME.ext.part", "NAME (2).ext.part", …, the
// name shortened as DownloadFile shortens it) and takes the first whose record names
// `address` and its own final name, and that no running download holds locked. Cuts it back to
// the bytes its checkpoint vouches for. A part file without our record, or with a record of
// another address, is neither opened for writing nor changed. None when there is no such part.
std::optional<OwnPart> FindOwnPart(const std::string &folder, const std::string &name,
    const std::string &address, const CheckpointStore &store);

// Whether the part file `mark` names in `folder` is still as the mark describes it: an attempt
// of this run left it so. A mark kept across a restart (by the download list) no longer is once
// checkpoints moved the file on; FindOwnPart then finds it by its record.
bool PartStillAsMarked(const std::string &folder, const PartFileMark &mark);
