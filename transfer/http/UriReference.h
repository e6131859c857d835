#pragma once

#include <optional>
#include <string>
#include <string_view>

// A URI reference taken apart into its five components (RFC 3986, appendix B). A component that
// is absent differs from one that is present but empty: "http://a/b?" has an empty query,
// "http://a/b" none. Nothing is decoded or checked here.
struct UriReference
{
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool operator==(const UriReference &) const = default;
};

// Splits any text; every text is some reference.
UriReference SplitUriReference(std::string_view text);

// Puts the components back together (RFC 3986, section 5.3).
std::string JoinUriReference(const UriReference &reference);

// Removes the "." and ".." segments of a path (RFC 3986, section 5.2.4).
std::string RemoveDotSegments(std::string_view path);

// The target of reference, absolute or relative, read against base, an absolute URI (RFC 3986,
// section 5.2, the strict form: a reference that names a scheme, even the base's own, is
// absolute). The fragment of the reference, if any, is kept.
std::string ResolveReference(std::string_view base, std::string_view reference);
