#pragma once

#include "browser/host/BrowserLink.h"

#include <string>
#include <string_view>
#include <variant>

// The extension's message for one link, as JSON:
//   {"url": "https://example.org/file.zip", "referrer": "https://example.org/",
//    "userAgent": "Mozilla/5.0 …",
//    "cookies": [{"name": "id", "value": "…", "domain": "example.org", "path": "/",
//                 "secure": true, "hostOnly": true}]}
// Only "url" must be there; members of other names are passed over.

// The link the message carries, or the reason it is refused (a text for the reply's "error").
// An address that is not http, https or ftp, or longer than kBrowserAddressLimit, is refused;
// so is a control character in any text, and a cookie whose name or value would break the
// Cookie line. A referrer that is not http or https is dropped.
std::variant<BrowserLink, std::string> ReadBrowserMessage(std::string_view message);
