#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How a decimal number at the front of a text is read. Every reader of such a number spells its
// rule at the call, so that two readers differ only where their rules say so.
struct NumberRule
{
    // What a magnitude past `most` gives.
    enum class Past {
        Hold, // `most` itself
        Refuse, // no number (tooLarge set)
    };

    // Blanks before the number are skipped: space, tab, line feed, vertical tab, form feed,
    // carriage return.
    bool blanks = false;
    // A '+' or '-' may come first (after the blanks).
    bool sign = false;
    // The largest magnitude taken.
    std::uint64_t most = UINT64_MAX;
    Past past = Past::Refuse;
    // The digits must run to the end of the text; anything after them refuses the number.
    bool whole = false;
};

// A number read under a NumberRule.
struct LeadingNumber
{
    // A digit was read and the rule held.
    bool found = false;
    // Refused: the magnitude went past the rule's `most` (with Past::Refuse).
    bool tooLarge = false;
    bool negative = false; // a '-' came first; false unless found
    std::uint64_t magnitude = 0; // 0 unless found
    // Where the digits ended (or, without any, where they would have begun).
    std::size_t end = 0;

    // The value with its sign; a magnitude held at a `most` that fits.
    std::int64_t Value() const
    {
        return negative ? -static_cast<std::int64_t>(magnitude)
                        : static_cast<std::int64_t>(magnitude);
    }
};

LeadingNumber ReadLeadingNumber(std::string_view text, const NumberRule &rule);
