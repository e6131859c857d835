#include "transfer/checkpoint/CheckpointStore.h"

#include "settings/UserFolders.h"
#include "system/Files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The line of a record file that names the part file it stands for.
std::string PathLine(const std::string &partPath)
{
    return "part-path=" + EscapeCheckpointValue(partPath) + "\n";
}

bool NamesFile(const PartCheckpoint &record, int fd)
{
    struct stat info
    {
    };
    return ::fstat(fd, &info) == 0 && record.device == info.st_dev && record.inode == info.st_ino;
}

std::optional<std::string> ReadSmallFile(const std::string &path)
{
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer {};
    bool ok = true;
    while (ok) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        ok = got >= 0 && text.size() + static_cast<std::size_t>(got) <= 2 * kMaxCheckpointText;
        if (got <= 0)
            break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace

CheckpointStore::CheckpointStore(std::string recordFolder, ExtendedAttributes &attributes)
    : m_recordFolder(std::move(recordFolder))
    , m_attributes(attributes)
{ }

std::string CheckpointStore::DefaultRecordFolder()
{
    return DataFolder(SystemFolderRules()) + "/Dawnfetch/parts";
}

CheckpointStore &CheckpointStore::ForUser()
{
    static CheckpointStore store(DefaultRecordFolder());
    return store;
}

std::string CheckpointStore::RecordFilePath(const std::string &partPath) const
{
    // FNV-1a of the path: two paths of one hash are told apart by the record file's path line,
    // and only lose each other's record, never take it.
    std::uint64_t hash = 14'695'981'039'346'656'037ULL;
    for (const char c : partPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1'099'511'628'211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    for (std::size_t i = 0; i < name.size(); ++i)
        name[name.size() - 1 - i] = kHex[(hash >> (4 * i)) & 0x0F];
    return m_recordFolder + "/" + name + ".checkpoint";
}

std::optional<CheckpointStore::Place> CheckpointStore::Write(
    int fd, const std::string &partPath, const PartCheckpoint &record)
{
    std::string text;
    return Write(fd, partPath, record, text, true);
}

std::optional<CheckpointStore::Place> CheckpointStore::Write(int fd, const std::string &partPath,
    const PartCheckpoint &record, std::string &text, bool recordFileMayExist)
{
    EncodeCheckpointInto(record, text);
    switch (m_attributes.Set(fd, kAttributeName, text)) {
    case ExtendedAttributes::Outcome::Done:
        // A record file of an earlier checkpoint (one too large for the attribute, say) would
        // only mislead.
        if (recordFileMayExist)
            ::unlink(RecordFilePath(partPath).c_str());
        return Place::Attribute;
    case ExtendedAttributes::Outcome::Unsupported:
        break;
    case ExtendedAttributes::Outcome::Failed:
        return std::nullopt;
    }
    if (!WriteRecordFile(partPath, text + PathLine(partPath)))
        return std::nullopt;
    return Place::RecordFile;
}

bool CheckpointStore::WriteRecordFile(const std::string &partPath, const std::string &text)
{
    if (!MakeFolders(m_recordFolder, 0700))
        return false;
    // Written beside the record under a fresh name, brought to the disk and renamed over it, so
    // that a reader finds the earlier record or this one, whole.
    std::string temporary = m_recordFolder + "/.checkpoint-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), RecordFilePath(partPath).c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    int folder = -1;
    do
        folder = ::open(m_recordFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (folder < 0 && errno == EINTR);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::optional<PartCheckpoint> CheckpointStore::Read(int fd, const std::string &partPath) const
{
    if (const auto text = m_attributes.Get(fd, kAttributeName, kMaxCheckpointText)) {
        auto record = DecodeCheckpoint(*text);
        if (record && NamesFile(*record, fd))
            return record;
    }
    const auto text = ReadSmallFile(RecordFilePath(partPath));
    if (!text)
        return std::nullopt;
    // The path line ends the record file; what comes before it is the record.
    const std::string pathLine = PathLine(partPath);
    if (!text->ends_with(pathLine))
        return std::nullopt;
    auto record =
        DecodeCheckpoint(std::string_view(*text).substr(0, text->size() - pathLine.size()));
    if (!record || !NamesFile(*record, fd))
        return std::nullopt;
    return record;
}

bool CheckpointStore::Remove(int fd, const std::string &partPath)
{
    const bool attributeGone =
        m_attributes.Remove(fd, kAttributeName) == ExtendedAttributes::Outcome::Done;
    const bool fileGone = ::unlink(RecordFilePath(partPath).c_str()) == 0 || errno == ENOENT;
    return attributeGone && fileGone;
}
