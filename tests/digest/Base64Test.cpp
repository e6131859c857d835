/*
 * Holds DecodeBase64 and EncodeBase64 to one table of pairs, then pins where decoding is lenient
 * and where it gives nullopt.
 */
#include "digest/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// RFC 4648, section 10, both ways.
const struct
{
    const char *bytes;
    const char *text;
} kVectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, DecodesAndEncodesTheStandardsVectors)
{
    for (const auto &[bytes, text] : kVectors) {
        EXPECT_EQ(DecodeBase64(text), std::optional<std::string>(bytes)) << text;
        EXPECT_EQ(EncodeBase64(bytes), text) << bytes;
    }
}

TEST(Base64, TakesAnEncodingWithoutItsPaddingOrWithBitsLeftOver)
{
    EXPECT_EQ(DecodeBase64("Zg"), std::optional<std::string>("f"));
    EXPECT_EQ(DecodeBase64("Zm8"), std::optional<std::string>("fo"));
    // Z and h are 25 and 33, bits 011001 and 100001: the first eight make 0x66, 'f', and the last
    // four, 0001, are dropped although an encoder would leave them zero.
    EXPECT_EQ(DecodeBase64("Zh=="), std::optional<std::string>("f"));
}

TEST(Base64, RefusesWhatNoEncodingIs)
{
    for (const char *text :
        {"Z", "Zg=", "Zg===", "Z===", "Zm=v", "Zm9v!", "Zm9v\n", "Zm-_", "Zm9vY"}) {
        EXPECT_EQ(DecodeBase64(text), std::nullopt) << text;
    }
}

} // namespace
