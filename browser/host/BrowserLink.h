#pragma once

#include "transfer/auth/Cookie.h"

#include <cstddef>
#include <string>
#include <vector>

// A link that the browser hands over: the extension's message, the host's call to the running
// program and what the program takes into its download list. Plain C++, for the host and the
// program alike.

struct BrowserLink
{
    std::string address;
    std::string referrer; // the page's address; empty when there is none
    std::string userAgent; // the browser's; empty when it gave none
    std::vector<Cookie> cookies; // those the browser holds for the address

    friend bool operator==(const BrowserLink &, const BrowserLink &) = default;
};

// The longest address a browser hands over.
inline constexpr std::size_t kBrowserAddressLimit = 2048;
// The longest user agent taken.
inline constexpr std::size_t kUserAgentLimit = 512;
// The most cookies taken for one link.
inline constexpr std::size_t kBrowserCookieLimit = 200;

// The running program's name on the session bus (its desktop entry's id) and its object there,
// which serves org.freedesktop.Application.
inline constexpr const char *kProgramBusName = "com.orrinsoftware.dawnfetch";
inline constexpr const char *kProgramObjectPath = "/com/orrinsoftware/dawnfetch";
inline constexpr const char *kApplicationInterface = "org.freedesktop.Application";
// The action of ActivateAction that takes a link: its one parameter is a dictionary (a{sv}) of
// the keys below, "cookies" an array of dictionaries (aa{sv}) of the cookie keys.
inline constexpr const char *kDownloadLinkAction = "download-link";
inline constexpr const char *kLinkAddressKey = "address";
inline constexpr const char *kLinkReferrerKey = "referrer";
inline constexpr const char *kLinkUserAgentKey = "user-agent";
inline constexpr const char *kLinkCookiesKey = "cookies";
inline constexpr const char *kCookieNameKey = "name";
inline constexpr const char *kCookieValueKey = "value";
inline constexpr const char *kCookieDomainKey = "domain";
inline constexpr const char *kCookiePathKey = "path";
inline constexpr const char *kCookieSecureKey = "secure";
inline constexpr const char *kCookieHostOnlyKey = "host-only";
// The error a refused link is answered with; its message says why, in the program's words.
inline constexpr const char *kLinkRefusedError = "com.orrinsoftware.dawnfetch.Error.LinkRefused";
