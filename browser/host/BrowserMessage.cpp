#include "browser/host/BrowserMessage.h"

#include "browser/host/HostTexts.h"
#include "browser/host/JsonValue.h"
#include "text/Characters.h"
#include "text/Utf8.h"

namespace {

// The scheme of an address, in lower case, when "://" follows it; empty otherwise.
std::string SchemeOf(std::string_view address)
{
    const std::size_t end = address.find("://");
    if (end == std::string_view::npos)
        return {};
    return LowerAscii(address.substr(0, end));
}

// A member that must be a text when it is there: the text, empty when it is missing; false when
// it is there but no text.
bool OptionalText(const JsonValue &object, std::string_view name, std::string &text)
{
    const JsonValue *member = object.Member(name);
    if (!member || std::holds_alternative<std::nullptr_t>(member->value))
        return true;
    const std::string *value = member->AsString();
    if (!value)
        return false;
    text = *value;
    return true;
}

bool OptionalFlag(const JsonValue &object, std::string_view name, bool &flag)
{
    const JsonValue *member = object.Member(name);
    if (!member || std::holds_alternative<std::nullptr_t>(member->value))
        return true;
    const bool *value = member->AsBool();
    if (!value)
        return false;
    flag = *value;
    return true;
}

// A cookie's name or value goes into the Cookie line as it is: nothing there may end or split it.
bool IsCookieText(std::string_view text)
{
    return !HasControlCharacter(text) && text.find(';') == std::string_view::npos;
}

bool ReadCookie(const JsonValue &item, Cookie &cookie)
{
    if (!item.AsObject())
        return false;
    if (!OptionalText(item, "name", cookie.name) || !OptionalText(item, "value", cookie.value)
        || !OptionalText(item, "domain", cookie.domain) || !OptionalText(item, "path", cookie.path)
        || !OptionalFlag(item, "secure", cookie.secure)
        || !OptionalFlag(item, "hostOnly", cookie.hostOnly))
        return false;
    if (cookie.path.empty())
        cookie.path = "/";
    return !cookie.domain.empty() && IsCookieText(cookie.name) && IsCookieText(cookie.value)
        && cookie.name.find('=') == std::string::npos && !HasControlCharacter(cookie.domain)
        && !HasControlCharacter(cookie.path);
}

} // namespace

std::variant<BrowserLink, std::string> ReadBrowserMessage(std::string_view message)
{
    if (!IsValidUtf8(message))
        return std::string(HostTexts::kNotUtf8);
    const std::optional<JsonValue> json = ParseJson(message);
    if (!json)
        return std::string(HostTexts::kNotJson);
    if (!json->AsObject())
        return std::string(HostTexts::kNoAddress);
    BrowserLink link;
    const JsonValue *url = json->Member("url");
    if (!url || !url->AsString() || url->AsString()->empty())
        return std::string(HostTexts::kNoAddress);
    link.address = *url->AsString();
    const std::string scheme = SchemeOf(link.address);
    if (scheme != "http" && scheme != "https" && scheme != "ftp")
        return std::string(HostTexts::kNotDownloadScheme);
    if (link.address.size() > kBrowserAddressLimit)
        return std::string(HostTexts::kAddressTooLong);
    if (HasControlCharacter(link.address) || link.address.find(' ') != std::string::npos)
        return std::string(HostTexts::kBadAddress);

    std::string referrer;
    if (!OptionalText(*json, "referrer", referrer) || HasControlCharacter(referrer)
        || referrer.size() > kBrowserAddressLimit)
        return std::string(HostTexts::kBadReferrer);
    if (const std::string referrerScheme = SchemeOf(referrer);
        referrerScheme == "http" || referrerScheme == "https")
        link.referrer = std::move(referrer);

    if (!OptionalText(*json, "userAgent", link.userAgent) || HasControlCharacter(link.userAgent)
        || link.userAgent.size() > kUserAgentLimit)
        return std::string(HostTexts::kBadUserAgent);

    if (const JsonValue *cookies = json->Member("cookies");
        cookies && !std::holds_alternative<std::nullptr_t>(cookies->value)) {
        const JsonValue::Array *items = cookies->AsArray();
        if (!items || items->size() > kBrowserCookieLimit)
            return std::string(HostTexts::kBadCookies);
        for (const JsonValue &item : *items) {
            Cookie cookie;
            if (!ReadCookie(item, cookie))
                return std::string(HostTexts::kBadCookies);
            link.cookies.push_back(std::move(cookie));
        }
    }
    return link;
}
