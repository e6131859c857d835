/*
 * Works out where a download's sums files may lie and whether two addresses share an origin. Both
 * rest on OriginOf, which reduces an address to scheme, host and port in a form that can be
 * compared directly.
 */
#include "transfer/http/SumsFileAddress.h"

#include "text/Characters.h"
#include "transfer/http/UriReference.h"

#include <optional>

namespace {

struct Origin
{
    std::string scheme;
    std::string host;
    std::string port;

    // Compares text, so it relies on OriginOf having lowered the case and filled in the port.
    bool operator==(const Origin &) const = default;
};

// The scheme, host and port of an http or https address; none for another address or one with
// no host.
std::optional<Origin> OriginOf(const UriReference &reference)
{
    if (!reference.scheme || !reference.authority)
        return std::nullopt;
    Origin origin;
    origin.scheme = LowerAscii(*reference.scheme);
    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;
    std::string_view authority = *reference.authority;
    // User information before the last '@' is no part of the origin, so "user@host" and "host"
    // give the same one.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::size_t portColon = std::string_view::npos;
    // An IPv6 address holds colons itself, so the port is looked for only right after the closing
    // bracket: "[::1]:8080" gives host "[::1]" and port "8080". Anything else after the bracket is
    // refused.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            portColon = close + 1;
        else if (close + 1 != authority.size())
            return std::nullopt;
    } else {
        portColon = authority.find(':');
    }
    origin.host = LowerAscii(authority.substr(0, portColon));
    if (origin.host.empty())
        return std::nullopt;
    origin.port = portColon == std::string_view::npos
        ? std::string()
        : std::string(authority.substr(portColon + 1));
    if (origin.port.empty())
        origin.port = origin.scheme == "https" ? "443" : "80";
    return origin;
}

} // namespace

std::vector<SumsFileAddress> SumsFileAddresses(std::string_view fileAddress)
{
    UriReference reference = SplitUriReference(fileAddress);
    // A path that is empty or ends in a slash names no file to put a suffix on.
    if (!OriginOf(reference) || reference.path.empty() || reference.path.ends_with('/'))
        return {};
    reference.query.reset();
    reference.fragment.reset();
    // A copy, because `add` overwrites the path in `reference`. For "/pub/a.iso" the folder is
    // "/pub/", its slash kept.
    const std::string path = reference.path;
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<SumsFileAddress> addresses;
    const auto add = [&](std::string candidatePath, DigestAlgorithm algorithm, bool singleFile) {
        reference.path = std::move(candidatePath);
        addresses.push_back({JoinUriReference(reference), algorithm, singleFile});
    };
    add(path + ".sha256", DigestAlgorithm::Sha256, true);
    add(path + ".sha512", DigestAlgorithm::Sha512, true);
    add(folder + "SHA256SUMS", DigestAlgorithm::Sha256, false);
    add(folder + "SHA512SUMS", DigestAlgorithm::Sha512, false);
    return addresses;
}

bool IsSameOrigin(std::string_view fileAddress, std::string_view address)
{
    const std::optional<Origin> file = OriginOf(SplitUriReference(fileAddress));
    const std::optional<Origin> other = OriginOf(SplitUriReference(address));
    // Both must be present: two empty optionals would compare equal, and two unusable addresses
    // would pass as one origin.
    return file && other && *file == *other;
}
