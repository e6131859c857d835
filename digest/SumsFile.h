#pragma once

#include "digest/Checksum.h"
#include "digest/DigestAlgorithm.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The most bytes of a published sums file that are read; a longer one gives no checksum.
inline constexpr std::size_t kMaxSumsFileSize = std::size_t {1024} * 1024;

// The checksum that a published sums file gives the file named `fileName` (the address's
// decoded file name), for `algorithm`: from its lines in the coreutils form ("HEX  NAME", or
// "HEX *NAME" for a file read in binary mode, a backslash before HEX when NAME holds escaped
// line breaks or backslashes) or the BSD form ("SHA256 (NAME) = HEX"), each ending in LF or
// CR LF. Lines for other names and lines in neither form (a signature's armour) are passed over.
// None when no line names the file, when two lines name it with different values, when the text
// is longer than kMaxSumsFileSize, or when it is an HTML page. With `singleFile` (a file
// published beside the one it sums, "ADDRESS.sha256"), a text whose one line is the hex digits
// alone gives them too.
std::optional<Checksum> FindPublishedChecksum(
    std::string_view text, std::string_view fileName, DigestAlgorithm algorithm, bool singleFile);
