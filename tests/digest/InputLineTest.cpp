/*
 * Splits one line of input into an address and an optional checksum and compares both parts with a
 * table. Two forms are split: an address followed by a labelled checksum, and bare hex followed by
 * two blanks and an address. Other lines come back whole as the address with an empty checksum,
 * since an address may itself hold blanks.
 */
#include "digest/InputLine.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

struct LineCase
{
    const char *name;
    std::string line;
    std::string address;
    std::string checksum;
};

// The label decides, not the value after it: sha256:12345 is split off although it is too short,
// while b:c stays in the address. Bare hex counts only with 64 or 128 digits, so 40 digits before
// two blanks are not split. Nor is a line whose address would be left empty, such as a label and
// its value alone.
const LineCase kLines[] = {
    {"an address alone", "http://host/file.iso", "http://host/file.iso", ""},
    {"an address and its sha256", "http://host/file.iso sha256:" + kSha256, "http://host/file.iso",
        "sha256:" + kSha256},
    {"a tab before the checksum", "http://host/file.iso\tsha512:" + kSha512, "http://host/file.iso",
        "sha512:" + kSha512},
    {"an upper case label", "http://host/f SHA256:" + kSha256, "http://host/f",
        "SHA256:" + kSha256},
    {"a bad value after a label is still the checksum, to be refused", "http://host/f sha256:12345",
        "http://host/f", "sha256:12345"},
    {"the sha256sum form", kSha256 + "  http://host/file.iso", "http://host/file.iso", kSha256},
    {"the sha256sum form with sha512", kSha512 + "  ftp://host/file.iso", "ftp://host/file.iso",
        kSha512},
    {"an address holding blanks keeps them", "http://host/my file.iso sha256:" + kSha256,
        "http://host/my file.iso", "sha256:" + kSha256},
    {"an address holding blanks and no checksum", "http://host/my file.iso",
        "http://host/my file.iso", ""},
    {"a last word with a colon that is no label", "http://host/a b:c", "http://host/a b:c", ""},
    {"a last word that is an address", "http://host/a http://host/b", "http://host/a http://host/b",
        ""},
    {"hex followed by one blank only", kSha256 + " http://host/f", kSha256 + " http://host/f", ""},
    {"hex of another length before two blanks", kSha256.substr(0, 40) + "  http://host/f",
        kSha256.substr(0, 40) + "  http://host/f", ""},
    {"hex in the sha256sum binary form is not split", kSha256 + " *http://host/f",
        kSha256 + " *http://host/f", ""},
    {"a label alone", "sha256:" + kSha256, "sha256:" + kSha256, ""},
    {"hex and two blanks with nothing after", kSha256 + "  ", kSha256 + "  ", ""},
};

class InputLineSplit : public testing::TestWithParam<LineCase>
{
};

TEST_P(InputLineSplit, GivesTheAddressAndTheChecksum)
{
    const InputLine split = SplitInputLine(GetParam().line);
    EXPECT_EQ(split.address, GetParam().address);
    // The checksum is compared as typed, with an upper case label kept; changing case is not the
    // splitter's work.
    EXPECT_EQ(split.checksum, GetParam().checksum);
}

INSTANTIATE_TEST_SUITE_P(InputLine, InputLineSplit, testing::ValuesIn(kLines),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace
