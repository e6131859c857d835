/*
 * Computes digests with libcrypto functions reached through a table of pointers. Start fetches the
 * table, refuses it if a pointer is null, picks the algorithm and hands an initialised context to
 * a running digest, which updates, finishes and frees it through the same table. Each failure
 * shows as a null digest or an empty result.
 */
#include "digest/evp/EvpDigestEngine.h"

#include "digest/Checksum.h"
#include "system/SharedLibrary.h"

#include <openssl/evp.h>

#include <string>

namespace {

// Owns its context and frees it once, which is why it can't be copied. It holds the table by
// reference, so the table must outlive it.
class EvpRunningDigest : public RunningDigest
{
public:
    EvpRunningDigest(const EvpFunctions &functions, EVP_MD_CTX *context)
        : m_functions(functions)
        , m_context(context)
    { }
    ~EvpRunningDigest() override { m_functions.freeContext(m_context); }
    EvpRunningDigest(const EvpRunningDigest &) = delete;
    EvpRunningDigest &operator=(const EvpRunningDigest &) = delete;

    void Add(const char *bytes, std::size_t size) override
    {
        if (m_bOver || size == 0)
            return;
        // A failed update is remembered: later pieces are ignored and FinishHex returns an empty
        // string instead of the digest of part of the data.
        if (m_functions.update(m_context, bytes, size) != 1)
            m_bOver = true;
    }

    std::string FinishHex() override
    {
        // EVP_MAX_MD_SIZE is room for the longest digest; `size` receives the actual length.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (m_bOver || m_functions.final(m_context, digest, &size) != 1)
            return {};
        // Once finished, the context takes no more bytes, and a second FinishHex returns an empty
        // string.
        m_bOver = true;
        return HexOfBytes(std::string_view(reinterpret_cast<const char *>(digest), size));
    }

private:
    const EvpFunctions &m_functions;
    EVP_MD_CTX *m_context;
    bool m_bOver = false; // failed, or finished
};

bool IsComplete(const EvpFunctions &functions)
{
    return functions.newContext && functions.freeContext && functions.md5 && functions.sha1
        && functions.sha256 && functions.sha512 && functions.init && functions.update
        && functions.final;
}

} // namespace

const EvpFunctions *LoadedEvpFunctions()
{
    // The initialiser of a local static runs once even when threads race for it, and its result is
    // kept, so a failed load isn't tried again.
    static const EvpFunctions *const loaded = [] {
        static const SharedLibrary crypto("libcrypto.so.3");
        static EvpFunctions table;
        bool found = crypto.Find("EVP_MD_CTX_new", table.newContext);
        // The lookup stands before `&& found` so that it runs even after an earlier one failed.
        found = crypto.Find("EVP_MD_CTX_free", table.freeContext) && found;
        found = crypto.Find("EVP_md5", table.md5) && found;
        found = crypto.Find("EVP_sha1", table.sha1) && found;
        found = crypto.Find("EVP_sha256", table.sha256) && found;
        found = crypto.Find("EVP_sha512", table.sha512) && found;
        found = crypto.Find("EVP_DigestInit_ex", table.init) && found;
        found = crypto.Find("EVP_DigestUpdate", table.update) && found;
        found = crypto.Find("EVP_DigestFinal_ex", table.final) && found;
        return found ? &table : nullptr;
    }();
    return loaded;
}

EvpDigestEngine::EvpDigestEngine(const EvpFunctions *(*functions)())
    : m_functions(functions)
{ }

std::unique_ptr<RunningDigest> EvpDigestEngine::Start(DigestAlgorithm algorithm)
{
    const EvpFunctions *functions = m_functions ? m_functions() : nullptr;
    if (!functions || !IsComplete(*functions))
        return nullptr;
    const EVP_MD *type = nullptr;
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        type = functions->md5();
        break;
    case DigestAlgorithm::Sha1:
        type = functions->sha1();
        break;
    case DigestAlgorithm::Sha256:
        type = functions->sha256();
        break;
    case DigestAlgorithm::Sha512:
        type = functions->sha512();
        break;
    }
    // An algorithm without a type creates no context, so there is nothing to free on that path.
    EVP_MD_CTX *context = type ? functions->newContext() : nullptr;
    if (!context)
        return nullptr;
    if (functions->init(context, type, nullptr) != 1) {
        // No running digest owns the context yet, so it has to be freed here.
        functions->freeContext(context);
        return nullptr;
    }
    return std::make_unique<EvpRunningDigest>(*functions, context);
}
