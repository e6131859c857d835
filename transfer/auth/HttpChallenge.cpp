/*
 * Splits an authentication field's value into its challenges, each a scheme with either one
 * token68 or a list of parameters. A comma separates parameters as well as challenges, so
 * ParseChallenges reads ahead and moves the ChallengeReader back when a guess proves wrong. At
 * text it cannot read it stops and returns the challenges completed before that point.
 */
#include "transfer/auth/HttpChallenge.h"

#include "text/Characters.h"

namespace {

// RFC 9110's tchar.
bool IsTokenCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A position moving over the text. Its reading methods take what fits and stop at the first
// character that does not, so an empty result means nothing fitted there.
class ChallengeReader
{
public:
    explicit ChallengeReader(std::string_view text)
        : m_text(text)
    { }

    bool AtEnd()
    {
        SkipSpace();
        return m_at >= m_text.size();
    }

    void SkipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }

    // Blanks and commas between list elements; whether a comma was among them.
    bool SkipSeparators()
    {
        bool comma = false;
        while (m_at < m_text.size()
            && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == ',')) {
            comma = comma || m_text[m_at] == ',';
            ++m_at;
        }
        return comma;
    }

    std::string Token()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && IsTokenCharacter(m_text[m_at]))
            ++m_at;
        return std::string(m_text.substr(start, m_at - start));
    }

    // NUL stands for the end of the text, so callers can test for it like any other character.
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    // Does not check for the end; the caller has seen a character with Peek first.
    void Skip() { ++m_at; }
    std::size_t Where() const { return m_at; }
    void GoTo(std::size_t at) { m_at = at; }

    // Must be called on the opening quote. None when the text ends before the closing quote.
    std::optional<std::string> Quoted()
    {
        ++m_at; // the opening quote
        std::string value;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return value;
            if (c == '\\') {
                if (m_at >= m_text.size())
                    return std::nullopt;
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the value.
                value += m_text[m_at++];
            } else {
                value += c;
            }
        }
        return std::nullopt;
    }

    // token68: token characters and "-._~+/" followed by "=" padding.
    std::string Token68()
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && (IsTokenCharacter(m_text[m_at]) || m_text[m_at] == '/'))
            ++m_at;
        while (m_at < m_text.size() && m_text[m_at] == '=')
            ++m_at;
        return std::string(m_text.substr(start, m_at - start));
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

// Names are compared exactly: ParseChallenges stores them in lower case, so `name` must be in
// lower case too. Of repeated parameters the first one counts.
std::optional<std::string> HttpChallenge::Parameter(std::string_view name) const
{
    for (const auto &[key, value] : parameters) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

bool HttpChallenge::IsScheme(std::string_view name) const
{
    return EqualsIgnoringCase(scheme, name);
}

std::vector<HttpChallenge> ParseChallenges(std::string_view value)
{
    std::vector<HttpChallenge> challenges;
    ChallengeReader reader(value);
    reader.SkipSeparators();
    while (!reader.AtEnd()) {
        HttpChallenge challenge;
        challenge.scheme = reader.Token();
        // Each round must take at least one character of a scheme, or the loop would stand still
        // on something like "=".
        if (challenge.scheme.empty())
            return challenges;
        reader.SkipSpace();
        // A token68 alone ("Negotiate abc=="), or parameters, or nothing before the next.
        const std::size_t afterScheme = reader.Where();
        // A trial read: in `Digest realm="x"` it takes "realm=" and stops at the quote, which is
        // neither a comma nor the end, so the position goes back and the same text is read as
        // parameters.
        std::string token68 = reader.Token68();
        reader.SkipSpace();
        if (!token68.empty() && (reader.Peek() == ',' || reader.Peek() == '\0')) {
            challenge.token68 = std::move(token68);
            challenges.push_back(std::move(challenge));
            reader.SkipSeparators();
            continue;
        }
        reader.GoTo(afterScheme);
        for (;;) {
            reader.SkipSpace();
            const std::size_t start = reader.Where();
            std::string name = reader.Token();
            reader.SkipSpace();
            // After a comma the next word may be a parameter or a new scheme, and the "=" decides.
            // In `Digest nonce="b", Basic realm="c"` the word "Basic" is followed by "r", so the
            // position goes back to it and the outer loop reads it as a scheme.
            if (name.empty() || reader.Peek() != '=') {
                // The scheme of the next challenge, or the end.
                reader.GoTo(start);
                break;
            }
            reader.Skip(); // =
            reader.SkipSpace();
            std::string parameterValue;
            if (reader.Peek() == '"') {
                std::optional<std::string> quoted = reader.Quoted();
                // An unclosed quote leaves the current challenge incomplete, so it is dropped and
                // the earlier ones are returned.
                if (!quoted)
                    return challenges;
                parameterValue = std::move(*quoted);
            } else {
                parameterValue = reader.Token();
            }
            challenge.parameters.emplace_back(LowerAscii(name), std::move(parameterValue));
            reader.SkipSpace();
            // Without a comma the parameter list is over, and what follows is read as a new
            // challenge.
            if (!reader.SkipSeparators())
                break;
        }
        challenges.push_back(std::move(challenge));
        reader.SkipSeparators();
    }
    return challenges;
}
