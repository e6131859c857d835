#pragma once

#include "job/PartFileMark.h"
#include "transfer/FileSync.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/PartCheckpoint.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

// The download file of one attempt. The bytes go into NAME.part in the Desktop folder; only a
// complete download is renamed to its final name, and nothing of that name is ever opened,
// replaced or followed: a file of the name stays as it is, and the download takes the first free
// numbered name (DownloadFileName.h). A part file is made new and exclusively: whatever already
// stands at its name (a part file left by another program or by a run that was killed, a folder,
// a link, a FIFO) stays as it is, and the download takes the next free name. A failed or
// cancelled attempt leaves its part file, and only the job's own next attempt, which holds its
// mark, opens it again (by the job's own numbered name in the same folder, nothing else); a
// running download holds its part file locked meanwhile. A resumed part file is not simply
// appended to: the download asks again for its last bytes (OverlapCheck.h), and Write compares
// them with the part file's before it writes anything past them. Used by one thread at a time.
class DownloadFile
{
public:
    // One write system call per 256 chunks of a KiB. Larger buffers gain no measurable speed,
    // and each further KiB is a KiB more of the worker's peak memory.
    static constexpr std::size_t kBufferSize = std::size_t {256} * 1024;
    // The numbered names tried before giving up, the name itself included.
    static constexpr unsigned kMaxNumber = 9999;

    DownloadFile();
    explicit DownloadFile(FileSync &sync);
    ~DownloadFile();

    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    // Opens the part file for `name` in `folder` and locks it. A name longer than the folder's
    // file system takes is shortened first (FittingFileName). Opens the part file `own` names
    // again when it is still as the job's last attempt left it and nobody holds it, keeping its
    // bytes with `keepBytes` and emptying it otherwise; else makes a new empty part file of the
    // first free name. False, with nothing open, when no part file can be had: the folder can't
    // be opened or written, or no name is free.
    bool Open(const std::string &folder, const std::string &name, const PartFileMark &own = {},
        bool keepBytes = true);
    bool IsOpen() const { return m_fd >= 0; }
    // The last Open was given a mark that can't be the job's own: not the job's numbered name
    // for `name` plus ".part", or not in `folder`. It was not looked at.
    bool OwnMarkRefused() const { return m_ownMarkRefused; }

    // Where the download goes on in the file: 64 KiB before the bytes the part file held when it
    // was resumed (or 0), the bytes Write compares before it writes; 0 when it started afresh.
    std::uint64_t ResumedAt() const { return m_resumedAt; }
    // The bytes the part file held when it was resumed: 0 when it started afresh.
    std::uint64_t KeptAt() const { return m_verifyEnd; }
    // Whether bytes that Write was given differed from the part file's own: the file changed on
    // the server, or it sent the bytes of another offset. Write then takes nothing more.
    bool OverlapMismatched() const { return m_overlapMismatch; }
    // The bytes of the download so far, resumed ones included.
    std::uint64_t Size() const { return m_written + m_pending; }
    const std::string &PartName() const { return m_partName; }

    // Appends `size` bytes; those still below KeptAt are compared with the part file's instead.
    // False when they can't be written or differ; the part file then stays as far as it got and
    // takes no further writes.
    bool Write(const void *data, std::size_t size);
    // Empties the part file and drops what was buffered, for a server that sends the whole file
    // in answer to a request for the rest. Its checkpoint record goes first.
    bool StartAfresh();
    // Hands `take` the bytes of the download so far, in order and in pieces, from the part file
    // itself (the buffer written out first): a resumed download's checksum goes over the bytes
    // kept. False when they can't be read.
    bool ReadBack(const std::function<void(const char *, std::size_t)> &take);
    // Whether the file system has room for `bytesToCome` more bytes besides those written so far
    // (DiskSpace.h).
    bool HasRoomFor(std::uint64_t bytesToCome) const;

    // The download is complete: writes the buffer, brings the file to the disk, renames it to its
    // final name (the next free one when that was taken meanwhile, never replacing anything)
    // and brings the rename to the disk. Sets `finalName` to the name as written. False when the
    // file could not be written or renamed; the part file then stays.
    bool Finish(std::string &finalName);
    // The attempt ends without a complete download: writes the buffer and closes, leaving the
    // part file (an empty one is removed). False when the last bytes could not be written.
    bool Close();
    // Writes the buffer and brings the file to the disk, keeping the part file's mark as Close
    // would, and stays open: before the computer sleeps. False when it could not.
    bool WriteOut();
    // The part file the last Close (or WriteOut) left, for the job's next attempt.
    const PartFileMark &Mark() const { return m_mark; }

    // Keeps the part file's checkpoint records in `store` from now on: Checkpoint writes them,
    // StartAfresh and Finish remove them.
    void KeepCheckpointsIn(CheckpointStore &store) { m_checkpoints = &store; }
    // How many of a resumed part file's last bytes the download asks for again (OverlapStart);
    // for the next Open.
    void SetResumeOverlap(std::uint64_t bytes) { m_resumeOverlap = bytes; }
    // A checkpoint: writes the buffer, brings the file to the disk (WriteOut) and then keeps
    // `record` with the part file's final name, size, device and inode filled in. Nothing while
    // the resumed bytes are still being compared. Where the record went; none when it could not
    // be kept (or there is no store). Allocates nothing once a first one has, for records of the
    // same lengths.
    std::optional<CheckpointStore::Place> Checkpoint(const PartCheckpoint &record);
    // The part file's path, its folder's links resolved.
    const std::string &PartPath() const { return m_partPath; }

private:
    bool ReopenOwnPart(const PartFileMark &own, bool keepBytes);
    void Take(int fd, const std::string &partName, unsigned number, std::uint64_t size);
    bool FlushBuffer();
    // Compares what Write was given below m_verifyEnd with the file; false on a difference.
    bool CompareKept(const char *&bytes, std::size_t &size);
    bool StillNamedPart() const;
    // The mark of the open file as `info` describes it.
    void MarkAs(const struct stat &info);
    void Release();

    FileSync &m_sync;
    int m_dirFd = -1;
    int m_fd = -1;
    std::string m_name; // the name asked for, shortened to fit the file system
    std::string m_folder; // as Open was given it
    bool m_ownMarkRefused = false;
    std::string m_partName;
    unsigned m_number = 1;
    std::uint64_t m_resumedAt = 0;
    std::uint64_t m_written = 0; // bytes in the file
    std::size_t m_pending = 0; // bytes in the buffer
    bool m_writeFailed = false;
    std::uint64_t m_verifyEnd = 0; // bytes below this are compared, not written
    bool m_overlapMismatch = false;
    std::unique_ptr<char[]> m_buffer;
    PartFileMark m_mark;
    std::string m_folderPath; // the folder's absolute path, links resolved
    std::string m_partPath; // m_partName in m_folderPath
    std::string m_finalName; // m_name as numbered by m_number
    CheckpointStore *m_checkpoints = nullptr;
    // The last checkpoint's record and its text, kept for their room.
    PartCheckpoint m_record;
    std::string m_recordText;
    bool m_recordInFile = true; // a record file of the part may exist
    std::uint64_t m_resumeOverlap;
};
