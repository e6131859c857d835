#pragma once

// Brings what was written to the disk itself, so that a power cut can't take it back. The
// download file goes through this on its way to its final name; the program uses the system's
// own, tests one that records the order of the steps.
class FileSync
{
public:
    virtual ~FileSync() = default;

    // The open file's data and size. Returns whether they are on the disk.
    virtual bool SyncFile(int fd) = 0;
    // The open folder's entries, a rename into it included. Returns whether they are on the disk.
    virtual bool SyncFolder(int fd) = 0;
};

// fsync for both.
class SystemFileSync final : public FileSync
{
public:
    bool SyncFile(int fd) override;
    bool SyncFolder(int fd) override;

    // The one instance the program uses.
    static SystemFileSync &Instance();
};
