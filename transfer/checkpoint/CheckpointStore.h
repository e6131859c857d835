#pragma once

#include "transfer/checkpoint/ExtendedAttributes.h"
#include "transfer/checkpoint/PartCheckpoint.h"

#include <optional>
#include <string>

// Where a part file's checkpoint record is kept: in an extended attribute of the part file
// itself where its file system takes one (it then goes wherever the file goes), else in a small
// file of ours in the record folder, named for a hash of the part file's path. Both are replaced in
// one step, so a record is always a whole one; the caller brings the part file to the disk first,
// so that no record claims bytes that are not there. Used by one thread at a time per part file.
class CheckpointStore
{
public:
    // The attribute that holds the record.
    static constexpr const char *kAttributeName = "user.dawnfetch.checkpoint";

    enum class Place {
        Attribute,
        RecordFile,
    };

    // `recordFolder` is made when a record file is first needed.
    explicit CheckpointStore(std::string recordFolder,
        ExtendedAttributes &attributes = SystemExtendedAttributes::Instance());

    // The program's record folder: "Dawnfetch/parts" in the user's data folder.
    static std::string DefaultRecordFolder();
    // The store of the program's record folder, with the system's attribute calls.
    static CheckpointStore &ForUser();

    // Keeps `record` for the open part file `fd` at `partPath` (an absolute path), and drops a
    // record file an earlier one may have left. Where it went, or none when it could be kept
    // nowhere.
    std::optional<Place> Write(int fd, const std::string &partPath, const PartCheckpoint &record);
    // The same for a running download: the record is encoded into `text`, and a record file is
    // looked for only when `recordFileMayExist`, so that a checkpoint kept in the attribute
    // allocates nothing once `text` has the room.
    std::optional<Place> Write(int fd, const std::string &partPath, const PartCheckpoint &record,
        std::string &text, bool recordFileMayExist);
    // The record kept for the open part file `fd` at `partPath`: only one that names this very
    // file (its device and inode) and, from a record file, this path.
    std::optional<PartCheckpoint> Read(int fd, const std::string &partPath) const;
    // Drops the part file's record from both places. False when one is still there.
    bool Remove(int fd, const std::string &partPath);

    // The record file that stands for `partPath`.
    std::string RecordFilePath(const std::string &partPath) const;

private:
    bool WriteRecordFile(const std::string &partPath, const std::string &text);

    std::string m_recordFolder;
    ExtendedAttributes &m_attributes;
};
