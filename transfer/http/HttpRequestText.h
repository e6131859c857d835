#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The request target as it goes on the wire: every byte that may not stand in one (a space, a
// control character, any byte of a non-ASCII character, and the few ASCII characters such as
// '"', '#', '<', '>' or '|' that a target can't hold) becomes "%" and two upper-case hexadecimal
// digits. A "%" that already begins such an escape stays; any other "%" becomes "%25". In a
// whole address ("http://[::1]:8080/f", as a proxy gets it) the brackets of its host stay.
std::string EncodeRequestTarget(std::string_view target);

// The host and port of an address as written ("alpha:8080" of "http://alpha:8080/x"): the text
// after its first "//" up to the first "/", "?" or "#"; empty when there is no "//".
std::string AddressAuthority(std::string_view address);

// A host and port as a Host line or an address names them: an IPv6 address in brackets, the
// port left out where it is the protocol's own (443 when `secure`, else 80).
std::string HostAndPort(const std::string &host, std::int32_t port, bool secure);

// The address a request was made for, in the form a Location is read against:
// "https://host:8443/path?query", the host and port as HostAndPort gives them.
std::string RequestAddress(const std::string &protocol, const std::string &host, std::int32_t port,
    const std::string &path);
