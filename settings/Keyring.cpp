#include "settings/Keyring.h"

#include "system/SharedLibrary.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// libsecret and the GLib calls used with it, loaded at the first keyring call rather than with
// the program: libsecret brings GIO, GObject and libgcrypt, some two megabytes that a run which
// never touches a protected value (every download over a direct connection) need not carry.
// Without libsecret no keyring answers.
struct SecretLibrary
{
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_free) freePassword = nullptr;
    decltype(&g_cancellable_new) newCancellable = nullptr;
    decltype(&g_cancellable_cancel) cancel = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;

    bool Loaded() const
    {
        return lookup && store && freePassword && newCancellable && cancel && unref && freeError;
    }
};

// Loaded once, and kept for the life of the process.
const SecretLibrary &Secret()
{
    static const SecretLibrary loaded = [] {
        SecretLibrary secret;
        const SharedLibrary library("libsecret-1.so.0");
        if (!library.Loaded())
            return secret;
        // Looked up through libsecret, whose dependencies carry the GLib calls.
        library.Find("secret_password_lookup_sync", secret.lookup);
        library.Find("secret_password_store_sync", secret.store);
        library.Find("secret_password_free", secret.freePassword);
        library.Find("g_cancellable_new", secret.newCancellable);
        library.Find("g_cancellable_cancel", secret.cancel);
        library.Find("g_object_unref", secret.unref);
        library.Find("g_error_free", secret.freeError);
        return secret;
    }();
    return loaded;
}

const SecretSchema &KeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema made {};
        made.name = "com.orrin.Dawnfetch.SettingsKey";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

constexpr const char *kApplication = "Dawnfetch";

// One keyring call on a thread of its own, so that the caller can stop waiting for it. The
// state is shared, so a call that outlives the wait still has somewhere to write.
struct PendingCall
{
    GCancellable *cancellable = Secret().newCancellable();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool answered = false;
    std::optional<std::string> secret;

    ~PendingCall() { Secret().unref(cancellable); }
};

using KeyringCall = std::function<void(PendingCall &)>;

Keyring::Lookup RunWithTimeout(const KeyringCall &call, std::chrono::milliseconds timeout)
{
    if (!Secret().Loaded())
        return {};
    auto pending = std::make_shared<PendingCall>();
    std::thread([pending, call] {
        call(*pending);
        const std::lock_guard lock(pending->mutex);
        pending->done = true;
        pending->finished.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, timeout, [&] { return pending->done; })) {
        Secret().cancel(pending->cancellable);
        // A cancelled call returns promptly; should it not, it is abandoned.
        if (!pending->finished.wait_for(
                lock, std::chrono::milliseconds(500), [&] { return pending->done; }))
            return {};
    }
    return Keyring::Lookup {pending->answered, pending->secret};
}

} // namespace

Keyring::Keyring(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{ }

Keyring::Lookup Keyring::LookupSecret() const
{
    return RunWithTimeout(
        [](PendingCall &call) {
            GError *error = nullptr;
            gchar *secret = Secret().lookup(
                &KeySchema(), call.cancellable, &error, "application", kApplication, nullptr);
            std::optional<std::string> found;
            if (secret) {
                found = std::string(secret);
                Secret().freePassword(secret);
            }
            const std::lock_guard lock(call.mutex);
            call.answered = (error == nullptr);
            call.secret = std::move(found);
            if (error)
                Secret().freeError(error);
        },
        m_timeout);
}

bool Keyring::StoreSecret(const std::string &secret) const
{
    return RunWithTimeout(
        [secret](PendingCall &call) {
            GError *error = nullptr;
            const gboolean stored =
                Secret().store(&KeySchema(), SECRET_COLLECTION_DEFAULT, "Dawnfetch settings key",
                    secret.c_str(), call.cancellable, &error, "application", kApplication, nullptr);
            const std::lock_guard lock(call.mutex);
            call.answered = stored && error == nullptr;
            if (error)
                Secret().freeError(error);
        },
        m_timeout)
        .answered;
}
