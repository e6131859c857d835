/*
 * Drives ParseChecksum with typed text from two tables, one of accepted and one of refused values,
 * each row run as its own test. An accepted value is turned back into text by ChecksumText, so
 * rows compare one normal form, lower-case label, colon and lower-case hex, whatever was typed. A
 * refused value must give its exact message, so the tables also fix which fault is reported when
 * there are two.
 */
#include "digest/Checksum.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These strings must stay above kAccepted and kRefused: the tables are built from them at program
// start, and within one file such initialisation runs in order of definition.
const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";

// Works on its own copy, so the constant passed in stays lower case.
std::string Upper(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

struct AcceptedCase
{
    const char *name;
    std::string typed;
    std::string shown; // as ChecksumText gives it back
};

const AcceptedCase kAccepted[] = {
    {"sha256 with its label", "sha256:" + kSha256, "sha256:" + kSha256},
    {"sha512 with its label", "sha512:" + kSha512, "sha512:" + kSha512},
    {"bare hex of 64 digits is sha256", kSha256, "sha256:" + kSha256},
    {"bare hex of 128 digits is sha512", kSha512, "sha512:" + kSha512},
    {"upper case hex", "sha256:" + Upper(kSha256), "sha256:" + kSha256},
    {"upper case label", "SHA256:" + kSha256, "sha256:" + kSha256},
    {"upper case bare hex", Upper(kSha512), "sha512:" + kSha512},
    {"blanks around it", "  sha256:" + kSha256 + "\t", "sha256:" + kSha256},
    {"md5 when typed with its label", "md5:" + kMd5, "md5:" + kMd5},
    {"sha1 when typed with its label", "SHA1:" + kSha1, "sha1:" + kSha1},
};

class AcceptedChecksum : public testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedChecksum, IsReadWithItsAlgorithm)
{
    const ChecksumParseResult result = ParseChecksum(GetParam().typed);
    ASSERT_TRUE(result.accepted) << result.rejection;
    // Needed besides accepted: blank input is accepted too but carries no checksum, and the next
    // line dereferences it.
    ASSERT_TRUE(result.checksum);
    EXPECT_EQ(ChecksumText(*result.checksum), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Checksum, AcceptedChecksum, testing::ValuesIn(kAccepted),
    [](const auto &row) { return CaseName(row.param.name); });

struct RefusedCase
{
    const char *name;
    std::string typed;
    const char *message;
};

// A character that is not hex is reported ahead of a wrong length: the blank inside makes 65
// characters and the base64 value has 44, yet neither gets a message about a count. The row with g
// drops one digit first, so its length is the right 64 and only the letter is at fault.
const RefusedCase kRefused[] = {
    {"sha256 one digit short", "sha256:" + kSha256.substr(1),
        "Checksum has 63 hex digits; sha256 needs 64."},
    {"sha512 given a sha256 value", "sha512:" + kSha256,
        "Checksum has 64 hex digits; sha512 needs 128."},
    {"a label and nothing after it", "sha256:", "Checksum has 0 hex digits; sha256 needs 64."},
    {"bare hex of a length no algorithm has", kSha256 + "0",
        "Checksum has 65 hex digits; sha256 needs 64 and sha512 needs 128."},
    {"bare hex of md5's length", kMd5,
        "Checksum has 32 hex digits: write it as md5:HEX if it is md5."},
    {"bare hex of sha1's length", kSha1,
        "Checksum has 40 hex digits: write it as sha1:HEX if it is sha1."},
    {"a letter past f", "sha256:" + kSha256.substr(1) + "g",
        "Checksum holds a character that is not a hex digit."},
    {"a blank inside", kSha256.substr(0, 32) + " " + kSha256.substr(32),
        "Checksum holds a character that is not a hex digit."},
    {"base64 instead of hex", "sha256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=",
        "Checksum holds a character that is not a hex digit."},
    {"an unknown label", "sha3:" + kSha256,
        "Checksum type is not supported (use sha256, sha512, sha1 or md5)."},
    {"a label written as in HTTP", "sha-256:" + kSha256,
        "Checksum type is not supported (use sha256, sha512, sha1 or md5)."},
};

class RefusedChecksum : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedChecksum, GivesItsMessage)
{
    const ChecksumParseResult result = ParseChecksum(GetParam().typed);
    EXPECT_FALSE(result.accepted);
    EXPECT_FALSE(result.checksum);
    EXPECT_EQ(result.rejection, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Checksum, RefusedChecksum, testing::ValuesIn(kRefused),
    [](const auto &row) { return CaseName(row.param.name); });

// A caller must test checksum as well as accepted: blanks are a valid answer that means none, not
// an error.
TEST(Checksum, NothingTypedIsNoChecksum)
{
    for (const char *typed : {"", "   ", "\t"}) {
        const ChecksumParseResult result = ParseChecksum(typed);
        EXPECT_TRUE(result.accepted) << '"' << typed << '"';
        EXPECT_FALSE(result.checksum) << '"' << typed << '"';
    }
}

TEST(Checksum, HexOfBytesWritesTwoLowerCaseDigitsEach)
{
    // The length is passed because the first byte is zero: built from the pointer alone, the
    // string would be empty.
    EXPECT_EQ(HexOfBytes(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    EXPECT_EQ(HexOfBytes(""), "");
}

} // namespace
