#pragma once

#include "digest/Checksum.h"

#include <string>
#include <string_view>
#include <vector>

// The digests a server gives of the whole file in a response's header block: Repr-Digest (RFC
// 9530, section 3), a Structured Fields dictionary whose sha-256 and sha-512 members are byte
// sequences, and the older Digest (RFC 3230) with its SHA-256 and SHA-512 values in base64. The
// weak and the unknown algorithms of either are passed over; Content-Digest covers one message's
// bytes, not the file's, and is never read.
struct ServerDigests
{
    std::vector<Checksum> checksums;
    // What the report says of a field that was ignored; empty when none was.
    std::vector<std::string> ignored;
};

// Reads the header block of a final answer (a 200, or a 206, whose Repr-Digest still covers the
// whole file). A Repr-Digest that breaks the dictionary grammar, or whose sha-256 or sha-512
// member is not a byte sequence of that digest's length, is ignored whole, and so is such a
// Digest; each adds its line to `ignored`. Several lines of one field are read as one list.
ServerDigests ReadServerDigests(std::string_view header);

// The request field that asks for them, strongest first: "sha-512=10, sha-256=9".
inline constexpr std::string_view kWantReprDigest = "sha-512=10, sha-256=9";
