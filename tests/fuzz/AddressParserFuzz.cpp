// The address parser on any text: it never crashes, and what it accepts always holds together.

#include "job/DownloadAddress.h"
#include "text/PercentEscapes.h"
#include "text/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kRejections[] = {
    "Hostname is too long.",
    "The address holds a control character (such as a line break or a tab).",
    "Protocol is not supported.",
    "Can not find '//' after protocol name in URL.",
    "Empty hostname",
    "No '/' after hostname",
    "No filename specified",
    "No ']' after IPv6 address",
    "The address holds a character that changes the direction of text.",
    "The address holds bytes that are not UTF-8 text.",
    "Invalid port number after ':'",
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view address(reinterpret_cast<const char *>(data), size);
    // At the list's limit, and at the form's, which takes the same or refuses it as too long.
    const AddressParseResult result = ParseDownloadAddress(address, kMaxListAddressLength);
    const AddressParseResult shorter = ParseDownloadAddress(address);
    if (shorter.accepted)
        Check(result.accepted && result.target == shorter.target);
    else if (result.accepted)
        Check(shorter.rejection == "Hostname is too long.");

    if (!result.accepted) {
        bool known = false;
        for (const std::string_view rejection : kRejections)
            known = known || result.rejection == rejection;
        Check(known);
        return 0;
    }

    const DownloadTarget &target = result.target;
    Check(result.rejection.empty());
    Check(target.protocol == "http" || target.protocol == "https" || target.protocol == "ftp");
    if (target.protocol == "ftp") {
        Check(target.port == 21);
        // The server is the host up to its ":port", an IPv6 address without its brackets.
        if (target.host.front() == '[')
            Check(target.host.starts_with("[" + target.ftpHost + "]"));
        else
            Check(target.ftpHost == target.host.substr(0, target.host.find(':')));
        Check(!target.ftpPort || (*target.ftpPort >= 1 && *target.ftpPort <= 65536));
        // The path as the FTP commands name it can't end a command line or turn around.
        const std::string commandPath = DecodePercentEscapes(target.path);
        Check(!HasControlCharacter(commandPath) && !HasDirectionalCharacter(commandPath));
    } else {
        Check(target.ftpHost.empty() && !target.ftpPort);
    }
    // An address that begins like a secure one is never fetched in the clear.
    if (address.size() >= 5 && (address[4] == 's' || address[4] == 'S')
        && (address[0] | 0x20) == 'h' && (address[1] | 0x20) == 't' && (address[2] | 0x20) == 't'
        && (address[3] | 0x20) == 'p')
        Check(target.protocol == "https");
    Check(target.port >= 1);
    // What is accepted is UTF-8 text, and nothing in it turns text around.
    Check(IsValidUtf8(address) && !HasDirectionalCharacter(address));
    // Nothing that reaches a command line, a request line or a path is empty or breaks a line.
    Check(!target.host.empty());
    Check(!target.path.empty() && target.path.front() == '/');
    Check(!target.fileName.empty());
    Check(target.fileName.find('/') == std::string::npos);
    Check(!HasControlCharacter(target.host) && !HasControlCharacter(target.path)
        && !HasControlCharacter(target.fileName));
    Check(IsValidUtf8(target.fileName) && !HasDirectionalCharacter(target.fileName));
    // Every piece comes from the address itself, the file name with its escapes decoded or as
    // typed, but for the two fixed file names.
    Check(address.find(target.host) != std::string_view::npos);
    Check(address.find(target.path) != std::string_view::npos);
    Check(target.fileName == "top_dir.html" || target.fileName == "directory"
        || address.find(target.fileName) != std::string_view::npos
        || DecodePercentEscapes(target.path).find(target.fileName) != std::string::npos);
    // The same text always gives the same answer.
    Check(ParseDownloadAddress(address, kMaxListAddressLength).target == target);
    return 0;
}
