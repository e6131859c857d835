/*
 * Checks ParseStructuredDictionary, which turns a header value into key and member pairs in order,
 * or into nullopt. The first tests cover what it accepts: every kind of member, a repeated key and
 * an empty value. The table of malformed values then shows that a single fault rejects the whole
 * value, so a caller never gets part of a dictionary.
 */
#include "transfer/http/StructuredFields.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Kind = StructuredMember::Kind;

TEST(StructuredFields, ReadsEveryKindOfMember)
{
    // The parameters after h and i must be read to get past them, but they leave no trace in the
    // expected members.
    const std::optional<StructuredDictionary> dictionary = ParseStructuredDictionary(
        "a=1, b=-2.5, c=\"say \\\"hi\\\"\", d=tok/en:x, e=:aGVsbG8=:, f=?0, g, h=(1 2);q=1, "
        "i=?1;p=\"x\"");
    ASSERT_TRUE(dictionary);
    // The text is the decoded value: escapes are resolved, aGVsbG8= becomes hello, and numbers
    // stay as written. The bare key g counts as true, just like ?1, and an inner list keeps only
    // its kind.
    const std::pair<std::string, StructuredMember> expected[] = {
        {"a", {Kind::Integer, "1"}},
        {"b", {Kind::Decimal, "-2.5"}},
        {"c", {Kind::String, "say \"hi\""}},
        {"d", {Kind::Token, "tok/en:x"}},
        {"e", {Kind::ByteSequence, "hello"}},
        {"f", {Kind::Boolean, "0"}},
        {"g", {Kind::Boolean, "1"}},
        {"h", {Kind::InnerList, ""}},
        {"i", {Kind::Boolean, "1"}},
    };
    // Must stop the test on a mismatch, since the loop indexes the expected array by the
    // dictionary's size.
    ASSERT_EQ(dictionary->size(), std::size(expected));
    for (std::size_t i = 0; i < dictionary->size(); ++i) {
        EXPECT_EQ((*dictionary)[i].first, expected[i].first);
        EXPECT_EQ((*dictionary)[i].second.kind, expected[i].second.kind) << expected[i].first;
        EXPECT_EQ((*dictionary)[i].second.text, expected[i].second.text) << expected[i].first;
    }
}

// The later value replaces the earlier one in its old place: a stays in front of b but now holds
// the bytes of aGk=, "hi".
TEST(StructuredFields, KeepsTheLastValueOfAKeyGivenTwice)
{
    const std::optional<StructuredDictionary> dictionary =
        ParseStructuredDictionary("a=1, b=2, a=:aGk=:");
    ASSERT_TRUE(dictionary);
    ASSERT_EQ(dictionary->size(), 2U);
    EXPECT_EQ(dictionary->front().first, "a");
    EXPECT_EQ(dictionary->front().second.kind, Kind::ByteSequence);
    EXPECT_EQ(dictionary->front().second.text, "hi");
}

// An empty dictionary is a success and differs from nullopt. Blanks alone give the same result,
// whereas a leading tab is malformed, as the table below has it.
TEST(StructuredFields, ReadsAnEmptyValueAsAnEmptyDictionary)
{
    EXPECT_EQ(ParseStructuredDictionary(""), StructuredDictionary {});
    EXPECT_EQ(ParseStructuredDictionary("   "), StructuredDictionary {});
}

struct MalformedCase
{
    const char *name;
    const char *value;
};

// The numeric rows sit just past the limits: four fraction digits where three are allowed, sixteen
// integer digits where fifteen are. The five characters aGk9a leave one over after a group of
// four, and its six bits cannot fill a byte.
const MalformedCase kMalformed[] = {
    {"a trailing comma", "a=1,"},
    {"a key in upper case", "SHA-256=:aGk=:"},
    {"a key beginning with a digit", "1a=1"},
    {"no comma between members", "a=1 b=2"},
    {"a byte sequence not closed", "a=:aGk="},
    {"a byte sequence in the URL alphabet", "a=:a-_k:"},
    {"a byte sequence of a length no encoding has", "a=:aGk9a:"},
    {"a string not closed", "a=\"abc"},
    {"a string with a control character", "a=\"a\tb\""},
    {"a string with an unknown escape", "a=\"a\\nb\""},
    {"a decimal with four fraction digits", "a=1.2345"},
    {"a decimal ending in its point", "a=1."},
    {"an integer of sixteen digits", "a=1234567890123456"},
    {"a minus alone", "a=-"},
    {"a boolean that is neither 0 nor 1", "a=?2"},
    {"an inner list not closed", "a=(1 2"},
    {"an inner list without blanks between items", "a=(1,2)"},
    {"an equals sign and no value", "a="},
    {"a parameter without a key", "a=1;"},
    {"a date, which this grammar does not have", "a=@1659578233"},
    {"a tab before the first key", "\ta=1"},
};

class MalformedDictionary : public testing::TestWithParam<MalformedCase>
{
};

// Members read before the fault are lost too: "a=1 b=2" does not yield a.
TEST_P(MalformedDictionary, FailsWhole)
{
    EXPECT_EQ(ParseStructuredDictionary(GetParam().value), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(StructuredFields, MalformedDictionary, testing::ValuesIn(kMalformed),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace
