#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A JSON value (RFC 8259) as the browser's messages carry it: null, true or false, a number, a
// text, an array or an object. An object keeps one value for each name (the last one given).
struct JsonValue
{
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>;

    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

    const std::string *AsString() const { return std::get_if<std::string>(&value); }
    const bool *AsBool() const { return std::get_if<bool>(&value); }
    const double *AsNumber() const { return std::get_if<double>(&value); }
    const Array *AsArray() const { return std::get_if<Array>(&value); }
    const Object *AsObject() const { return std::get_if<Object>(&value); }
    // The member `name` of an object; nullptr when this is no object or has no such member.
    const JsonValue *Member(std::string_view name) const;
};

// How deep arrays and objects may stand in one another.
inline constexpr std::size_t kJsonDepthLimit = 32;

// The one JSON value that `text` (UTF-8, checked beforehand) is, blanks around it allowed;
// nothing when it is not JSON or is deeper than kJsonDepthLimit. A \u escape of a lone
// surrogate or of U+0000 is refused.
std::optional<JsonValue> ParseJson(std::string_view text);

// `text` as a JSON string, quotes included, its control characters, quotes and backslashes
// escaped.
std::string JsonQuoted(std::string_view text);
