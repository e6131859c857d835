#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A Structured Field's Dictionary (RFC 8941, section 3.2), read as far as a digest field needs:
// every member is checked against the grammar, and each keeps its kind and, for a string, a
// token or a byte sequence, its text (a byte sequence's decoded bytes). Parameters are checked
// and dropped.
struct StructuredMember
{
    enum class Kind {
        Integer,
        Decimal,
        String,
        Token,
        ByteSequence,
        Boolean,
        InnerList,
    };
    Kind kind = Kind::Boolean;
    std::string text;

    bool operator==(const StructuredMember &) const = default;
};

// Members in the order of their first appearance; a key given twice keeps its last value.
using StructuredDictionary = std::vector<std::pair<std::string, StructuredMember>>;

// Parses a field's value (its lines joined with commas, as section 4.2 asks); none when any of
// it breaks the grammar, which fails the whole field.
std::optional<StructuredDictionary> ParseStructuredDictionary(std::string_view value);
