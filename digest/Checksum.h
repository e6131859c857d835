#pragma once

#include "digest/DigestAlgorithm.h"

#include <optional>
#include <string>
#include <string_view>

// A file's expected digest: its algorithm and its value in lower-case hex digits, as many as
// the algorithm's digest has.
struct Checksum
{
    DigestAlgorithm algorithm = DigestAlgorithm::Sha256;
    std::string hex;

    bool operator==(const Checksum &) const = default;
};

// As typed and shown: the algorithm's label, a colon and the hex digits ("sha256:9f86…").
std::string ChecksumText(const Checksum &checksum);

// A checksum as the user typed it, in the form's box, after --checksum, or on an address
// file's line.
struct ChecksumParseResult
{
    bool accepted = false;
    std::optional<Checksum> checksum; // none when accepted with nothing typed
    std::string rejection; // the message to show when refused
};

// Reads "sha256:HEX", "sha512:HEX", "sha1:HEX" or "md5:HEX" (the label in any letter case), or
// bare hex whose length says which of sha256 (64 digits) and sha512 (128) it is; hex digits in
// either case, blanks around it dropped. Nothing typed is accepted as no checksum. Refused: an
// unknown label, a character that is not a hex digit, a length that is not the algorithm's.
ChecksumParseResult ParseChecksum(std::string_view text);

// '0' to '9', 'a' to 'f' and 'A' to 'F'.
bool IsHexDigit(char c);

// Whether `text` is nothing but hex digits, and holds at least one.
bool IsHexText(std::string_view text);

// `bytes` as lower-case hex digits, two for each.
std::string HexOfBytes(std::string_view bytes);
