#pragma once

#include <string>
#include <string_view>

struct EntrySecrets;

// The User-Agent, Cookie and Referer lines of a download's requests, from what the browser
// handed over with its link (EntrySecrets): the browser's user agent instead of the program's
// own; its cookies only to the host the link was for, each by the rules of RFC 6265 (domain,
// path, Secure only over https), and none once a redirect leads to another host; the page's
// address as referrer while no request of the download has gone from https to plain http. A
// value that holds a control character would break the request: it is never sent (the program's
// own user agent stands for the browser's).
class HandedOverLines
{
public:
    static constexpr std::string_view kOwnUserAgent = "Dawnfetch/2.5";

    struct Lines
    {
        std::string userAgent;
        std::string cookie; // empty: no Cookie line
        std::string referer; // empty: no Referer line
    };

    // `secrets` may be null (a download without any); `linkHost` is the host of the download's
    // first request. Both outlive this object.
    HandedOverLines(const EntrySecrets *secrets, std::string_view linkHost);

    // The lines of the next request of the download, to `protocol` ("http", "https", "ftp"
    // through a proxy) at `host` for `target` (its path and query), in the order they are made.
    Lines Next(std::string_view protocol, std::string_view host, std::string_view target);
    // The lines of a request beside the download's own (a sums file on the same server), as the
    // next would have them; nothing is taken as sent.
    Lines Beside(std::string_view protocol, std::string_view host, std::string_view target) const;

private:
    const EntrySecrets *m_secrets;
    std::string m_linkHost;
    // A request of the download went over https (or the page was an https one).
    bool m_secureSoFar = false;
    // The download went from https to plain http: no Referer from then on.
    bool m_refererDropped = false;
};
