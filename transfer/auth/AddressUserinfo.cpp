#include "transfer/auth/AddressUserinfo.h"

#include "text/PercentEscapes.h"

UserinfoSplit SplitUserinfo(std::string_view address)
{
    UserinfoSplit split;
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos) {
        split.address = address;
        return split;
    }
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = address.find_first_of("/?#", authorityStart);
    const std::string_view authority = address.substr(authorityStart,
        authorityEnd == std::string_view::npos ? std::string_view::npos
                                               : authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) {
        split.address = address;
        return split;
    }
    const std::string_view userinfo = authority.substr(0, at);
    split.address = std::string(address.substr(0, authorityStart))
        + std::string(address.substr(authorityStart + at + 1));
    const std::size_t colon = userinfo.find(':');
    Credentials credentials {DecodePercentEscapes(userinfo.substr(0, colon)),
        colon == std::string_view::npos ? std::string()
                                        : DecodePercentEscapes(userinfo.substr(colon + 1))};
    if (!IsCredentialText(credentials.user) || !IsCredentialText(credentials.password)) {
        split.refused = true;
        return split;
    }
    split.credentials = std::move(credentials);
    return split;
}
