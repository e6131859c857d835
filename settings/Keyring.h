#pragma once

#include <chrono>
#include <optional>
#include <string>

// The desktop keyring (Secret Service, through libsecret, loaded at the first call), holding one
// secret of this program.
//
// Every call gives up after the time-out, so a keyring that shows an unlock prompt, or a bus that
// never answers, can't hold the caller: it then counts as a keyring that did not answer.
class Keyring
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout {3000};

    explicit Keyring(std::chrono::milliseconds timeout = kDefaultTimeout);

    struct Lookup
    {
        bool answered = false; // false: no keyring, or it did not answer in time
        std::optional<std::string> secret; // set when the keyring holds the secret
    };

    Lookup LookupSecret() const;
    // Returns whether the keyring stored the secret.
    bool StoreSecret(const std::string &secret) const;

private:
    std::chrono::milliseconds m_timeout;
};
