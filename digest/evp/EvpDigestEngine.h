#pragma once

#include "digest/RunningDigest.h"

#include <openssl/types.h>

#include <cstddef>
#include <memory>

// The few libcrypto functions a running digest calls. A table of them, so that where they come
// from (the library the program is linked with, or one loaded at the first digest) is the
// table's maker's choice and no digest code changes with it.
struct EvpFunctions
{
    EVP_MD_CTX *(*newContext)() = nullptr; // EVP_MD_CTX_new
    void (*freeContext)(EVP_MD_CTX *) = nullptr; // EVP_MD_CTX_free
    const EVP_MD *(*md5)() = nullptr; // EVP_md5
    const EVP_MD *(*sha1)() = nullptr; // EVP_sha1
    const EVP_MD *(*sha256)() = nullptr; // EVP_sha256
    const EVP_MD *(*sha512)() = nullptr; // EVP_sha512
    int (*init)(EVP_MD_CTX *, const EVP_MD *, ENGINE *) = nullptr; // EVP_DigestInit_ex
    int (*update)(EVP_MD_CTX *, const void *, std::size_t) = nullptr; // EVP_DigestUpdate
    int (*final)(EVP_MD_CTX *, unsigned char *, unsigned int *) = nullptr; // EVP_DigestFinal_ex
};

// The table of the libcrypto this library is linked with.
const EvpFunctions &LinkedEvpFunctions();

// Running digests through OpenSSL's EVP interface.
class EvpDigestEngine : public DigestEngine
{
public:
    // `functions` outlives the engine and its digests; a table with a function missing starts
    // none.
    explicit EvpDigestEngine(const EvpFunctions &functions);

    std::unique_ptr<RunningDigest> Start(DigestAlgorithm algorithm) override;

private:
    const EvpFunctions &m_functions;
};
