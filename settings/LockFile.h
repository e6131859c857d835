#pragma once

#include <chrono>
#include <memory>
#include <string>

// A lock file in the form Qt's QLockFile makes and honours, so that this program and any Qt
// program locking the same path exclude each other: the file is made only where none exists,
// holds the holder's process id, program name, host name, machine id and boot id, one a line, and
// stays flock()ed while it is held. A lock left by a process that has ended (or by another
// program under a reused process id), or not touched for kStaleAfter, is taken over.
class LockFile
{
public:
    static constexpr std::chrono::seconds kStaleAfter {30};

    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Waits up to `wait` for the lock at `path`; nullptr when it can't be had in that time or the
    // file can't be made (the folder is missing or can't be written). Something at `path` that is
    // not a regular file (a symbolic link, dangling or not, a folder, a FIFO) is a lock that can't
    // be taken: nullptr at once, with `*notAFile` set when given. Nothing at `path` is followed,
    // and nothing is waited on but the lock's holder.
    static std::unique_ptr<LockFile> Acquire(
        const std::string &path, std::chrono::milliseconds wait, bool *notAFile = nullptr);

private:
    LockFile(std::string path, int fd);

    std::string m_path;
    int m_fd;
};
