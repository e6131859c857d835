#pragma once

#include <string>

// A cookie the browser holds, as its cookies API describes it: what the browser would send, and
// where to.
struct Cookie
{
    std::string name;
    std::string value;
    std::string domain; // "example.org" (host only), or ".example.org" for it and its subdomains
    std::string path = "/";
    bool secure = false; // only over https
    bool hostOnly = false; // for exactly the host of `domain`, not its subdomains

    friend bool operator==(const Cookie &, const Cookie &) = default;
};
