#include "transfer/auth/Netrc.h"

#include "text/Characters.h"

#include <fstream>

namespace {

// The largest .netrc read: a file beyond it is none.
constexpr std::streamsize kNetrcLimit = std::streamsize {1024} * 1024;

class NetrcTokens
{
public:
    explicit NetrcTokens(std::string_view text)
        : m_text(text)
    { }

    // The next token; none at the end of the text.
    std::optional<std::string> Next()
    {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
        if (m_at >= m_text.size())
            return std::nullopt;
        std::string token;
        if (m_text[m_at] == '"') {
            ++m_at;
            while (m_at < m_text.size() && m_text[m_at] != '"') {
                if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                    ++m_at;
                token += m_text[m_at++];
            }
            ++m_at; // the closing quote
            return token;
        }
        while (m_at < m_text.size() && !IsBlank(m_text[m_at]))
            token += m_text[m_at++];
        return token;
    }

    // Passes over a macro's body: everything up to the next empty line.
    void SkipMacro()
    {
        const std::size_t end = m_text.find("\n\n", m_at);
        m_at = end == std::string_view::npos ? m_text.size() : end + 2;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<Credentials> NetrcLogin(std::string_view text, std::string_view host)
{
    NetrcTokens tokens(text);
    // Whether the entry being read is the one for `host`; an entry begins at "machine" or
    // "default".
    bool inEntry = false;
    bool found = false;
    Credentials credentials;
    bool hasLogin = false;
    const auto finish = [&]() -> std::optional<Credentials> {
        if (!hasLogin || !IsCredentialText(credentials.user)
            || !IsCredentialText(credentials.password))
            return std::nullopt;
        return credentials;
    };
    while (std::optional<std::string> token = tokens.Next()) {
        if (*token == "machine" || *token == "default") {
            if (found)
                return finish();
            const bool isDefault = *token == "default";
            std::optional<std::string> machine;
            if (!isDefault)
                machine = tokens.Next();
            inEntry = true;
            found = machine && EqualsIgnoringCase(*machine, host);
        } else if (*token == "login" || *token == "password" || *token == "account") {
            std::optional<std::string> value = tokens.Next();
            if (!value)
                break;
            if (!inEntry || !found)
                continue;
            if (*token == "login") {
                credentials.user = std::move(*value);
                hasLogin = true;
            } else if (*token == "password") {
                credentials.password = std::move(*value);
            }
            WipeText(*value);
        } else if (*token == "macdef") {
            tokens.Next(); // its name
            tokens.SkipMacro();
        }
        WipeText(*token);
    }
    if (found)
        return finish();
    return std::nullopt;
}

std::string NetrcPath(const char *netrcVariable, const char *home)
{
    if (netrcVariable && *netrcVariable)
        return netrcVariable;
    if (home && *home)
        return std::string(home) + "/.netrc";
    return {};
}

std::optional<Credentials> ReadNetrcLogin(
    const std::string &path, const SiteOrigin &origin, std::int32_t defaultPort)
{
    if (path.empty() || origin.port != defaultPort)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(kNetrcLimit) + 1, '\0');
    file.read(text.data(), kNetrcLimit + 1);
    const std::streamsize got = file.gcount();
    if (got > kNetrcLimit) {
        WipeText(text);
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(got));
    std::optional<Credentials> login = NetrcLogin(text, origin.host);
    WipeText(text);
    return login;
}
