// The browser host's reading of a message on any bytes: it never crashes, refuses with one of its
// own texts, and a link it takes holds only what may go on: an http, https or ftp address of at
// most 2,048 bytes, no control character in any of its texts, cookie texts that cannot split a
// Cookie line.

#include "browser/host/BrowserMessage.h"
#include "browser/host/HostTexts.h"
#include "browser/host/JsonValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

bool IsHostText(std::string_view text)
{
    for (const char *known : {HostTexts::kNotUtf8, HostTexts::kNotJson, HostTexts::kNoAddress,
             HostTexts::kNotDownloadScheme, HostTexts::kAddressTooLong, HostTexts::kBadAddress,
             HostTexts::kBadReferrer, HostTexts::kBadUserAgent, HostTexts::kBadCookies}) {
        if (text == known)
            return true;
    }
    return false;
}

bool StartsWithScheme(std::string_view address)
{
    std::string lower;
    for (const char c : address.substr(0, 8))
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.starts_with("http://") || lower.starts_with("https://")
        || lower.starts_with("ftp://");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view message(reinterpret_cast<const char *>(data), size);
    const auto read = ReadBrowserMessage(message);
    if (const auto *refusal = std::get_if<std::string>(&read)) {
        Check(IsHostText(*refusal));
    } else {
        const BrowserLink &link = std::get<BrowserLink>(read);
        Check(StartsWithScheme(link.address));
        Check(link.address.size() <= kBrowserAddressLimit);
        Check(!HasControlCharacter(link.address) && !HasControlCharacter(link.referrer)
            && !HasControlCharacter(link.userAgent));
        for (const Cookie &cookie : link.cookies) {
            Check(!HasControlCharacter(cookie.name) && !HasControlCharacter(cookie.value));
            Check(cookie.name.find(';') == std::string::npos);
            Check(cookie.value.find(';') == std::string::npos);
            Check(!cookie.domain.empty());
        }
    }
    // What JSON takes, its own quoting gives back as one text.
    const std::optional<JsonValue> quoted = ParseJson(JsonQuoted(message));
    if (quoted && quoted->AsString())
        Check(quoted->AsString()->size() <= message.size());
    return 0;
}
