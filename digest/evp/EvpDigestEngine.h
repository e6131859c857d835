#pragma once

#include "digest/RunningDigest.h"

#include <openssl/types.h>

#include <cstddef>
#include <memory>

// The few libcrypto functions a running digest calls, as a table: libcrypto is loaded at the
// first digest rather than with the program, so that a download with nothing to check never
// maps it.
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

// The table of libcrypto.so.3, loaded through SharedLibrary at the first call (from any thread)
// and kept for the life of the process; nullptr when the library is missing or lacks one of the
// functions.
const EvpFunctions *LoadedEvpFunctions();

// Running digests through OpenSSL's EVP interface. The table is asked for at the first digest
// started, not before.
class EvpDigestEngine : public DigestEngine
{
public:
    // `functions` gives the table (LoadedEvpFunctions, or a test's); the table outlives the
    // engine and its digests. A table that is none, or lacks a function, starts no digest.
    explicit EvpDigestEngine(const EvpFunctions *(*functions)() = LoadedEvpFunctions);

    std::unique_ptr<RunningDigest> Start(DigestAlgorithm algorithm) override;

private:
    const EvpFunctions *(*m_functions)();
};
