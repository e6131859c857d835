#include "app/cli/AddressFile.h"

#include "digest/InputLine.h"
#include "job/DownloadAddress.h"
#include "text/Characters.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kReadBytes = std::size_t {64} * 1024;

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// What a path names, when it is not a file to read: the rest of the message, else empty.
std::string NotReadable(const struct stat &status)
{
    if (S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return "is a folder, not a file";
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return "is a device, not a file";
    return "is not a file or a pipe";
}

// Takes the file's bytes line by line, within the limits.
class LineReader
{
public:
    LineReader(const std::string &name, std::vector<std::string> &addresses, std::string &error)
        : m_name(name)
        , m_addresses(addresses)
        , m_error(error)
    { }

    // False when the file goes past a limit, or reading may stop.
    bool Take(std::string_view bytes)
    {
        if (!m_markChecked) {
            while (!bytes.empty() && m_markBytes < kByteOrderMark.size()
                && bytes.front() == kByteOrderMark[m_markBytes]) {
                ++m_markBytes;
                bytes.remove_prefix(1);
            }
            if (m_markBytes < kByteOrderMark.size() && bytes.empty())
                return true; // the first bytes can't tell yet
            m_markChecked = true;
            // Not the mark: the bytes held back are the file's own.
            if (m_markBytes < kByteOrderMark.size()
                && !TakeLines(kByteOrderMark.substr(0, m_markBytes)))
                return false;
        }
        return TakeLines(bytes);
    }

    // The end of the file: its last line may have no line break.
    void Finish()
    {
        if (!m_markChecked && m_markBytes > 0)
            TakeLines(kByteOrderMark.substr(0, m_markBytes));
        if (m_inLine)
            EndLine();
    }

    bool Failed() const { return m_failed; }

private:
    bool TakeLines(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (!m_inLine) {
                if (++m_lineNumber > AddressFile::kMaxLines)
                    return Fail("has too many lines");
                m_inLine = true;
            }
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (m_line.size() + piece.size() > AddressFile::kMaxLineBytes)
                return Fail("line " + std::to_string(m_lineNumber) + " is too long");
            m_line.append(piece);
            if (end == std::string_view::npos)
                return true;
            bytes.remove_prefix(end + 1);
            if (!EndLine())
                return false;
        }
        return true;
    }

    bool EndLine()
    {
        m_inLine = false;
        const std::string_view address = Trimmed(m_line);
        bool goOn = true;
        if (!address.empty() && address.front() != '#') {
            m_addresses.emplace_back(address);
            // Refused by the address check anyway; nothing after it is needed. A checksum on the
            // line is no part of the address.
            goOn =
                CountCharacters(SplitInputLine(std::string(address)).address) <= kMaxAddressLength;
        }
        m_line.clear();
        return goOn;
    }

    bool Fail(const std::string &what)
    {
        m_error = m_name + ": " + what;
        m_failed = true;
        return false;
    }

    const std::string &m_name;
    std::vector<std::string> &m_addresses;
    std::string &m_error;
    std::string m_line;
    std::size_t m_lineNumber = 0;
    bool m_inLine = false;
    bool m_failed = false;
    bool m_markChecked = false;
    std::size_t m_markBytes = 0;
};

} // namespace

bool AddressFile::Read(
    const std::string &path, std::vector<std::string> &addresses, std::string &error)
{
    if (path == "-")
        return ReadFrom(STDIN_FILENO, "standard input", addresses, error);
    // Looked at before it is opened: opening a device may already do something.
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (const std::string what = NotReadable(status); !what.empty()) {
        error = path + ": " + what;
        return false;
    }
    // A pipe waits here for its writer, as reading it would.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // What was opened is what was looked at, even if the path changed meanwhile.
    bool read = false;
    if (::fstat(fd, &status) != 0)
        error = path + ": " + std::strerror(errno);
    else if (const std::string what = NotReadable(status); !what.empty())
        error = path + ": " + what;
    else
        read = ReadFrom(fd, path, addresses, error);
    ::close(fd);
    return read;
}

bool AddressFile::ReadFrom(
    int fd, const std::string &name, std::vector<std::string> &addresses, std::string &error)
{
    LineReader lines(name, addresses, error);
    std::array<char, kReadBytes> buffer {};
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = name + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        if (!lines.Take(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return !lines.Failed();
    }
    lines.Finish();
    return true;
}
