#pragma once

#include "digest/DigestAlgorithm.h"

#include <string>
#include <string_view>
#include <vector>

// Where a published sums file for a download may be, asked in this order until one gives its
// checksum: "ADDRESS.sha256", "ADDRESS.sha512", then "SHA256SUMS" and "SHA512SUMS" in the same
// folder. Each is on the file's own server, by the file's own scheme.
struct SumsFileAddress
{
    std::string address;
    DigestAlgorithm algorithm = DigestAlgorithm::Sha256;
    // True for the file beside the download ("ADDRESS.sha256"), which may hold the hex alone;
    // false for the folder's list.
    bool singleFile = true;
};

// The four places for `fileAddress`, an http or https address (its query and fragment are not
// part of any of them); none for any other address.
std::vector<SumsFileAddress> SumsFileAddresses(std::string_view fileAddress);

// Whether `address` is on the same server as `fileAddress`, by the same scheme: the scheme and
// the host the same in any letter case, and the same port (80 or 443 where none is written). A
// sums file is fetched from nowhere else, so an https file's is never fetched over http.
bool IsSameOrigin(std::string_view fileAddress, std::string_view address);
