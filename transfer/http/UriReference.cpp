#include "transfer/http/UriReference.h"

namespace {

// The path of the base with its last segment replaced by the reference's path (section 5.2.3).
std::string MergePaths(const UriReference &base, const std::string &referencePath)
{
    if (base.authority && base.path.empty())
        return "/" + referencePath;
    const std::size_t lastSlash = base.path.rfind('/');
    if (lastSlash == std::string::npos)
        return referencePath;
    return base.path.substr(0, lastSlash + 1) + referencePath;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

UriReference SplitUriReference(std::string_view text)
{
    UriReference parts;
    // ^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?
    if (const std::size_t colon = text.find_first_of(":/?#");
        colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
        parts.scheme = std::string(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    if (StartsWith(text, "//")) {
        text.remove_prefix(2);
        const std::size_t end = text.find_first_of("/?#");
        parts.authority = std::string(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    parts.path = std::string(text);
    return parts;
}

std::string JoinUriReference(const UriReference &reference)
{
    std::string text;
    if (reference.scheme)
        text += *reference.scheme + ":";
    if (reference.authority)
        text += "//" + *reference.authority;
    text += reference.path;
    if (reference.query)
        text += "?" + *reference.query;
    if (reference.fragment)
        text += "#" + *reference.fragment;
    return text;
}

std::string RemoveDotSegments(std::string_view path)
{
    std::string input(path);
    std::string output;
    // Each turn takes one step of section 5.2.4 off the front of the input.
    while (!input.empty()) {
        if (StartsWith(input, "../")) {
            input.erase(0, 3);
        } else if (StartsWith(input, "./") || StartsWith(input, "/./")) {
            // A "./" goes; of a "/./" its "/" stays.
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (StartsWith(input, "/../") || input == "/..") {
            input.replace(0, input == "/.." ? 3 : 4, "/");
            const std::size_t lastSlash = output.rfind('/');
            output.resize(lastSlash == std::string::npos ? 0 : lastSlash);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            const std::size_t next = input.find('/', 1);
            const std::size_t length = next == std::string::npos ? input.size() : next;
            output.append(input, 0, length);
            input.erase(0, length);
        }
    }
    return output;
}

std::string ResolveReference(std::string_view base, std::string_view reference)
{
    const UriReference b = SplitUriReference(base);
    const UriReference r = SplitUriReference(reference);
    UriReference t;
    if (r.scheme) {
        t.scheme = r.scheme;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.query = r.query;
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = RemoveDotSegments(r.path.front() == '/' ? r.path : MergePaths(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r.fragment;
    return JoinUriReference(t);
}
