#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The most characters a download address may have.
inline constexpr std::size_t kMaxAddressLength = 128;
// The most an address handed over by the browser or kept in the download list may have.
inline constexpr std::size_t kMaxListAddressLength = 2048;

// What one attempt needs to know of an address.
struct DownloadTarget
{
    std::string protocol; // "http", "https" or "ftp", always lower case
    // Without a port for http and https, and an IPv6 address without its brackets; an ftp host
    // keeps its ":port", and an IPv6 address there its brackets ("[::1]:2121").
    std::string host;
    std::int32_t port = 0; // 80, 443, 21, or the number after ":" in an http or https host
    // Always begins with "/"; as typed, percent escapes and all. The FTP commands name it with
    // its escapes decoded.
    std::string path;
    // Never empty; the path's last piece with its escapes decoded, unless they decode to bytes
    // that are not UTF-8 text.
    std::string fileName;
    // An ftp address's server: the host without its ":port" (an IPv6 address without its
    // brackets), and the decimal number right after
    // the ":" (a number past 65535 gives 65536, which no connect reaches), none when no digit
    // follows the ":" or there is no ":" (the server is then at `port`). Empty and none for http
    // and https, whose host and port are the server's already.
    std::string ftpHost;
    std::optional<std::int32_t> ftpPort;

    bool operator==(const DownloadTarget &) const = default;
};

struct AddressParseResult
{
    bool accepted = false;
    DownloadTarget target; // when accepted
    std::string rejection; // the message to show when refused
};

// Takes an address apart as entered, with no side effects. `address` must be UTF-8 text; its
// length is counted in characters, not bytes, and may be `mostCharacters` at most. A port is
// digits alone, and not 0.
AddressParseResult ParseDownloadAddress(
    std::string_view address, std::size_t mostCharacters = kMaxAddressLength);

// The address up to its fragment ("#" and what follows), which is never sent.
std::string_view WithoutFragment(std::string_view address);
