#include "Keyring.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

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
    GCancellable *cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool answered = false;
    std::optional<std::string> secret;

    ~PendingCall() { g_object_unref(cancellable); }
};

using KeyringCall = std::function<void(PendingCall &)>;

Keyring::Lookup RunWithTimeout(const KeyringCall &call, std::chrono::milliseconds timeout)
{
    auto pending = std::make_shared<PendingCall>();
    std::thread([pending, call] {
        call(*pending);
        const std::lock_guard lock(pending->mutex);
        pending->done = true;
        pending->finished.notify_all();
    }).detach();

    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, timeout, [&] { return pending->done; })) {
        g_cancellable_cancel(pending->cancellable);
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
            gchar *secret = secret_password_lookup_sync(
                &KeySchema(), call.cancellable, &error, "application", kApplication, nullptr);
            std::optional<std::string> found;
            if (secret) {
                found = std::string(secret);
                secret_password_free(secret);
            }
            const std::lock_guard lock(call.mutex);
            call.answered = (error == nullptr);
            call.secret = std::move(found);
            if (error)
                g_error_free(error);
        },
        m_timeout);
}

bool Keyring::StoreSecret(const std::string &secret) const
{
    return RunWithTimeout(
        [secret](PendingCall &call) {
            GError *error = nullptr;
            const gboolean stored = secret_password_store_sync(&KeySchema(),
                SECRET_COLLECTION_DEFAULT, "Dawnfetch settings key", secret.c_str(),
                call.cancellable, &error, "application", kApplication, nullptr);
            const std::lock_guard lock(call.mutex);
            call.answered = stored && error == nullptr;
            if (error)
                g_error_free(error);
        },
        m_timeout)
        .answered;
}
