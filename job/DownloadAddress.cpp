#include "job/DownloadAddress.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"
#include "text/NetworkText.h"
#include "text/PercentEscapes.h"
#include "text/Utf8.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

constexpr const char *kTooLong = "Hostname is too long.";
constexpr const char *kControlCharacter =
    "The address holds a control character (such as a line break or a tab).";
constexpr const char *kUnsupportedProtocol = "Protocol is not supported.";
constexpr const char *kNoSlashes = "Can not find '//' after protocol name in URL.";
constexpr const char *kEmptyHost = "Empty hostname";
constexpr const char *kNoSlashAfterHost = "No '/' after hostname";
constexpr const char *kNoFileName = "No filename specified";
constexpr const char *kUnclosedBracket = "No ']' after IPv6 address";
constexpr const char *kDirectionalCharacter =
    "The address holds a character that changes the direction of text.";
constexpr const char *kNotUtf8 = "The address holds bytes that are not UTF-8 text.";
constexpr const char *kBadPort = "Invalid port number after ':'";

// The port after a host's ":": none when no digit follows the ":" (the protocol's own port
// stands), a number from 1 up held at INT_MAX, or `refused` when other text follows the digits
// or the number is 0.
std::optional<std::int32_t> ReadPort(std::string_view afterColon, bool &refused)
{
    if (afterColon.empty() || !IsDigit(afterColon.front()))
        return std::nullopt;
    const LeadingNumber port =
        ReadLeadingNumber(afterColon, {.most = INT_MAX, .past = NumberRule::Past::Hold});
    if (port.end != afterColon.size() || port.magnitude == 0) {
        refused = true;
        return std::nullopt;
    }
    return static_cast<std::int32_t>(port.magnitude);
}

// The file name that the last piece of a path gives. Its escapes are decoded when what they
// give is UTF-8 text, and kept as they are otherwise; a name decoded is a name as any other, so
// a "/" in it (from "%2F") leaves only what follows the last one. `refused` is set when the
// name decodes to a control character or one that changes the direction of text; empty when a
// "/" ends it.
std::string FileNameOfPiece(std::string_view piece, bool &refused)
{
    const std::string decoded = DecodePercentEscapes(piece);
    if (HasControlCharacter(decoded) || HasDirectionalCharacter(decoded)) {
        refused = true;
        return {};
    }
    if (!IsValidUtf8(decoded))
        return std::string(piece);
    return decoded.substr(decoded.find_last_of('/') + 1);
}

// The server of an ftp host text, which keeps the ":port" of its address (see DownloadTarget).
// False when the port is refused (see ReadPort).
bool SplitFtpHost(DownloadTarget &target)
{
    std::string_view rest = target.host;
    target.ftpHost = target.host;
    // An IPv6 address in brackets: its colons are not the port's.
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return true;
        target.ftpHost = std::string(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (rest.empty() || rest.front() != ':')
            return true;
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return true;
        target.ftpHost = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon);
    }
    bool refused = false;
    // Past the range: 65536, which no connect reaches.
    if (const auto port = ReadPort(rest.substr(1), refused))
        target.ftpPort = std::min(*port, 65536);
    return !refused;
}

AddressParseResult Refuse(const char *message)
{
    AddressParseResult result;
    result.rejection = message;
    return result;
}

} // namespace

std::string_view WithoutFragment(std::string_view address)
{
    return address.substr(0, address.find('#'));
}

AddressParseResult ParseDownloadAddress(std::string_view address, std::size_t mostCharacters)
{
    if (CountCharacters(address) > mostCharacters)
        return Refuse(kTooLong);
    // A line break or other control character would add commands to the FTP dialogue or lines
    // to the HTTP request.
    if (HasControlCharacter(address))
        return Refuse(kControlCharacter);
    // Such bytes and characters would make the address, and the file's name, read as another.
    if (!IsValidUtf8(address))
        return Refuse(kNotUtf8);
    if (HasDirectionalCharacter(address))
        return Refuse(kDirectionalCharacter);
    // A fragment names a place inside the document for the one who reads it: it is never sent,
    // and no part of the file's name.
    address = WithoutFragment(address);

    // Anything that begins like a secure address is taken as one, so that no misspelling of it
    // ends up fetched in the clear; ftps is refused rather than fetched as plain FTP.
    DownloadTarget target;
    if (StartsWithIgnoringCase(address, "https")) {
        target.protocol = "https";
        target.port = kHttpsPort;
    } else if (StartsWithIgnoringCase(address, "http")) {
        target.protocol = "http";
        target.port = kHttpPort;
    } else if (StartsWithIgnoringCase(address, "ftp") && !StartsWithIgnoringCase(address, "ftps")) {
        target.protocol = "ftp";
        target.port = kFtpPort;
    } else {
        return Refuse(kUnsupportedProtocol);
    }

    // A download link of the form ".../dl?...http://..." carries the real address after the
    // question mark: the first embedded http:// or https:// one, else an ftp:// one. A secure
    // link gives way only to a secure address: it is otherwise fetched as it stands.
    std::string_view examined = address;
    const bool isSecure = target.protocol == "https";
    if (target.protocol == "http" || isSecure) {
        const std::size_t question = address.find('?');
        if (question != std::string_view::npos && question >= 2
            && address.substr(question - 2, 2) == "dl") {
            const std::string_view query = address.substr(question);
            const std::size_t http = isSecure ? std::string_view::npos : query.find("http://");
            const std::size_t https = query.find("https://");
            const std::size_t ftp = isSecure ? std::string_view::npos : query.find("ftp://");
            if (https != std::string_view::npos
                && (http == std::string_view::npos || https < http)) {
                examined = query.substr(https);
                target.protocol = "https";
                target.port = kHttpsPort;
            } else if (http != std::string_view::npos) {
                examined = query.substr(http);
            } else if (ftp != std::string_view::npos) {
                examined = query.substr(ftp);
                target.protocol = "ftp";
                target.port = kFtpPort;
            }
        }
    }

    const std::size_t slashes = examined.find("//");
    if (slashes == std::string_view::npos)
        return Refuse(kNoSlashes);
    const std::string_view remainder = examined.substr(slashes + 2);
    if (remainder.empty())
        return Refuse(kEmptyHost);

    // http and https addresses alike.
    const bool isHttp = target.protocol != "ftp";
    // An IPv6 address stands in brackets, its colons and all: the host ends after the "]",
    // where only a ":port" or the path may follow.
    std::size_t hostEnd = 0;
    if (remainder.front() == '[') {
        hostEnd = remainder.find(']');
        if (hostEnd == std::string_view::npos
            || remainder.substr(0, hostEnd).find('/') != std::string_view::npos)
            return Refuse(kUnclosedBracket);
        ++hostEnd;
        if (hostEnd < remainder.size() && remainder[hostEnd] != ':' && remainder[hostEnd] != '/')
            return Refuse(kUnclosedBracket);
    }
    const std::size_t slash = remainder.find('/', hostEnd);
    if (slash == std::string_view::npos) {
        if (!isHttp)
            return Refuse(kNoSlashAfterHost);
        target.host = remainder;
        target.path = "/";
        target.fileName = "top_dir.html";
    } else {
        target.host = remainder.substr(0, slash);
        target.path = remainder.substr(slash);
    }

    if (isHttp) {
        if (const std::size_t colon = target.host.find(':', hostEnd); colon != std::string::npos) {
            const std::string_view afterColon = std::string_view(target.host).substr(colon + 1);
            bool refused = false;
            if (const auto port = ReadPort(afterColon, refused))
                target.port = *port;
            if (refused)
                return Refuse(kBadPort);
            target.host.resize(colon);
        }
        // The brackets are the address's writing, not the host's: the Host line and the
        // address a redirect is read against put them back.
        if (hostEnd > 0)
            target.host = target.host.substr(1, hostEnd - 2);
    }
    // Nothing could be fetched from an empty host.
    if (target.host.empty())
        return Refuse(kEmptyHost);
    if (!isHttp && !SplitFtpHost(target))
        return Refuse(kBadPort);
    // The FTP commands name the path with its escapes decoded (see FtpRetrieval), where nothing
    // may end the command line or turn the name around. An http path goes out as it stands.
    if (!isHttp) {
        const std::string commandPath = DecodePercentEscapes(target.path);
        if (HasControlCharacter(commandPath) || HasDirectionalCharacter(commandPath))
            return Refuse(kControlCharacter);
    }

    if (slash != std::string_view::npos) {
        const std::string_view lastPiece =
            std::string_view(target.path).substr(target.path.find_last_of('/') + 1);
        bool refused = false;
        const std::string name = FileNameOfPiece(lastPiece, refused);
        if (refused)
            return Refuse(kControlCharacter);
        if (isHttp && target.path == "/")
            target.fileName = "top_dir.html";
        else if (isHttp && (target.path.back() == '/' || name.empty()))
            target.fileName = "directory";
        else
            target.fileName = name;
    }
    // No file can have these names.
    if (target.fileName == "." || target.fileName == "..")
        target.fileName = "directory";
    if (target.fileName.empty())
        return Refuse(kNoFileName);

    AddressParseResult result;
    result.accepted = true;
    result.target = std::move(target);
    return result;
}
