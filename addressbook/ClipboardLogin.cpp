#include "addressbook/ClipboardLogin.h"

#include "settings/LoginStore.h"
#include "transfer/auth/AddressUserinfo.h"
#include "transfer/auth/EntrySecrets.h"

#include <algorithm>
#include <vector>

std::optional<std::string> KeepClipboardLogin(SettingsStore &settings, std::string_view address)
{
    UserinfoSplit split = SplitUserinfo(address);
    if (!split.credentials || split.credentials->user.empty())
        return std::nullopt;
    const std::optional<SiteOrigin> site = AddressOrigin(split.address);
    if (!site)
        return std::nullopt;
    LoginStore store(settings);
    std::vector<StoredLogin> logins = store.Load();
    auto kept = std::find_if(logins.begin(), logins.end(), [&site](const StoredLogin &login) {
        return login.IsFor(site->scheme, site->host, site->port);
    });
    if (kept == logins.end()) {
        if (logins.size() >= static_cast<std::size_t>(LoginStore::kMaxLogins))
            return std::nullopt;
        StoredLogin login;
        login.scheme = site->scheme;
        login.host = site->host;
        login.port = site->port;
        logins.push_back(std::move(login));
        kept = logins.end() - 1;
    }
    kept->user = split.credentials->user;
    kept->password = split.credentials->password;
    const std::string siteText = kept->SiteText();
    if (!store.Save(logins))
        return std::nullopt;
    return "The login of " + split.credentials->user + " for " + siteText
        + " was kept in Logins, and the address in the Clipboard without it";
}
