#pragma once

#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

// A download folder as the part-file searches see it: opened once, its part files listed, each
// opened without following a link or waiting on a FIFO.
class PartFolder
{
public:
    // None when the folder can't be opened.
    static std::optional<PartFolder> Open(const std::string &folder);

    ~PartFolder();
    PartFolder(PartFolder &&other) noexcept;
    PartFolder(const PartFolder &) = delete;
    PartFolder &operator=(const PartFolder &) = delete;
    PartFolder &operator=(PartFolder &&) = delete;

    // The folder's absolute path, links resolved, without a slash at its end ("/" stays).
    const std::string &Path() const { return m_path; }
    // The path of `name` in the folder, as DownloadFile::PartPath writes it.
    std::string PathOf(const std::string &name) const
    {
        return (m_path == "/" ? std::string() : m_path) + "/" + name;
    }
    // `name` shortened as the download file shortens it for this folder's file system.
    std::string FittingName(const std::string &name) const;
    // The names in the folder that end in ".part" (whatever they are).
    std::set<std::string> PartNames() const;
    // Opens `partName` in the folder with `flags` (O_RDONLY, O_RDWR); -1 when it can't.
    int OpenPart(const std::string &partName, int flags) const;
    // Whether `partName` still names the file `opened` describes.
    bool StillNames(const std::string &partName, const struct stat &opened) const;
    // Removes the name `partName` from the folder.
    bool Remove(const std::string &partName) const;

private:
    PartFolder(int fd, std::string path);

    int m_fd;
    std::string m_path;
};
