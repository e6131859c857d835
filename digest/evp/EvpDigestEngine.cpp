#include "digest/evp/EvpDigestEngine.h"

#include "digest/Checksum.h"

#include <openssl/evp.h>

#include <string>

namespace {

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
        if (m_functions.update(m_context, bytes, size) != 1)
            m_bOver = true;
    }

    std::string FinishHex() override
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (m_bOver || m_functions.final(m_context, digest, &size) != 1)
            return {};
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

const EvpFunctions &LinkedEvpFunctions()
{
    static const EvpFunctions functions {EVP_MD_CTX_new, EVP_MD_CTX_free, EVP_md5, EVP_sha1,
        EVP_sha256, EVP_sha512, EVP_DigestInit_ex, EVP_DigestUpdate, EVP_DigestFinal_ex};
    return functions;
}

EvpDigestEngine::EvpDigestEngine(const EvpFunctions &functions)
    : m_functions(functions)
{ }

std::unique_ptr<RunningDigest> EvpDigestEngine::Start(DigestAlgorithm algorithm)
{
    if (!IsComplete(m_functions))
        return nullptr;
    const EVP_MD *type = nullptr;
    switch (algorithm) {
    case DigestAlgorithm::Md5:
        type = m_functions.md5();
        break;
    case DigestAlgorithm::Sha1:
        type = m_functions.sha1();
        break;
    case DigestAlgorithm::Sha256:
        type = m_functions.sha256();
        break;
    case DigestAlgorithm::Sha512:
        type = m_functions.sha512();
        break;
    }
    EVP_MD_CTX *context = type ? m_functions.newContext() : nullptr;
    if (!context)
        return nullptr;
    if (m_functions.init(context, type, nullptr) != 1) {
        m_functions.freeContext(context);
        return nullptr;
    }
    return std::make_unique<EvpRunningDigest>(m_functions, context);
}
