/*
 * Wipes passwords when credentials go, screens text for bytes that would break a protocol line,
 * and puts origins into one comparable form.
 */
#include "transfer/auth/Credentials.h"

#include "text/Characters.h"

#include <cstring>

Credentials::~Credentials()
{
    WipeText(password);
}

bool IsCredentialText(std::string_view text)
{
    // The explicit length 3 keeps the NUL in the set; a view made from the bare literal would stop
    // before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

SiteOrigin SiteOrigin::Of(std::string_view scheme, std::string_view host, std::int32_t port)
{
    return {LowerAscii(scheme), LowerAscii(host), port};
}

void WipeText(std::string &text)
{
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size());
    text.clear();
}
