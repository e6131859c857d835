/*
 * Checks how the addresses of checksum files are derived from a download's address, and how two
 * addresses are judged to share an origin. SumsFileAddresses gives four candidates in a fixed
 * order, or none where the address names no file on a web server. IsSameOrigin compares scheme,
 * host and port, and ignores the path.
 */
#include "transfer/http/SumsFileAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The query and fragment are dropped before the suffix is added, while the host's capitals and the
// port stay as given. The order is part of the result: files beside the download first, sha-256
// before sha-512 in each pair.
TEST(SumsFileAddress, AsksBesideTheFileThenInItsFolder)
{
    const std::vector<SumsFileAddress> addresses =
        SumsFileAddresses("https://Host:8443/pub/v1/file.iso?mirror=2#top");
    ASSERT_EQ(addresses.size(), 4U);
    EXPECT_EQ(addresses[0].address, "https://Host:8443/pub/v1/file.iso.sha256");
    EXPECT_EQ(addresses[0].algorithm, DigestAlgorithm::Sha256);
    EXPECT_TRUE(addresses[0].singleFile);
    EXPECT_EQ(addresses[1].address, "https://Host:8443/pub/v1/file.iso.sha512");
    EXPECT_EQ(addresses[1].algorithm, DigestAlgorithm::Sha512);
    EXPECT_TRUE(addresses[1].singleFile);
    EXPECT_EQ(addresses[2].address, "https://Host:8443/pub/v1/SHA256SUMS");
    EXPECT_EQ(addresses[2].algorithm, DigestAlgorithm::Sha256);
    EXPECT_FALSE(addresses[2].singleFile);
    EXPECT_EQ(addresses[3].address, "https://Host:8443/pub/v1/SHA512SUMS");
    EXPECT_EQ(addresses[3].algorithm, DigestAlgorithm::Sha512);
    EXPECT_FALSE(addresses[3].singleFile);
}

// With no folder in the path the sums files land at the root. The colons inside the brackets must
// not be taken for the port's, and %20 stays encoded.
TEST(SumsFileAddress, FindsTheFolderOfAFileAtTheTop)
{
    const std::vector<SumsFileAddress> addresses = SumsFileAddresses("http://[::1]:8080/f%20x");
    ASSERT_EQ(addresses.size(), 4U);
    EXPECT_EQ(addresses[0].address, "http://[::1]:8080/f%20x.sha256");
    EXPECT_EQ(addresses[2].address, "http://[::1]:8080/SHA256SUMS");
}

TEST(SumsFileAddress, HasNoneForAnAddressThatIsNotAWebFile)
{
    for (const char *address :
        {"ftp://host/file.iso", "http://host", "http://host/folder/", "file:///etc/x", "host/x"})
        EXPECT_TRUE(SumsFileAddresses(address).empty()) << address;
}

const struct
{
    const char *other;
    bool same;
} kOrigins[] = {
    {"https://host/SHA256SUMS", true},
    {"HTTPS://HOST:443/pub/SHA256SUMS", true},
    {"https://user@host/x", true},
    {"http://host/SHA256SUMS", false},
    {"http://host:443/SHA256SUMS", false},
    {"https://host:8443/SHA256SUMS", false},
    {"https://other/SHA256SUMS", false},
    {"https://host.evil/SHA256SUMS", false},
    {"ftp://host/SHA256SUMS", false},
    {"/SHA256SUMS", false},
};

TEST(SumsFileAddress, IsFetchedOnlyFromTheFilesServerByItsScheme)
{
    for (const auto &[other, same] : kOrigins)
        EXPECT_EQ(IsSameOrigin("https://host/pub/file.iso", other), same) << other;
    // A missing port counts as the scheme's default, here 80.
    EXPECT_TRUE(IsSameOrigin("http://h:80/a", "http://h/b"));
    EXPECT_TRUE(IsSameOrigin("http://[::1]:8080/a", "http://[::1]:8080/b"));
    EXPECT_FALSE(IsSameOrigin("http://[::1]:8080/a", "http://[::2]:8080/b"));
}

} // namespace
