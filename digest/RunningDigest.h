#pragma once

#include "digest/DigestAlgorithm.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The digest of bytes handed over a piece at a time, as a download writes them.
class RunningDigest
{
public:
    virtual ~RunningDigest() = default;
    virtual void Add(const char *bytes, std::size_t size) = 0;
    // The digest of every byte added, in lower-case hex; empty when the library computing it
    // failed. Nothing may be added after it.
    virtual std::string FinishHex() = 0;
};

// Starts running digests. Where the code that computes them comes from is the engine's own
// matter; a download holds only this.
class DigestEngine
{
public:
    virtual ~DigestEngine() = default;
    // None when the algorithm can't be computed here (its library is missing).
    virtual std::unique_ptr<RunningDigest> Start(DigestAlgorithm algorithm) = 0;
};

// The running digests of one download, one for each algorithm its checks need, fed together.
class DownloadDigests
{
public:
    DownloadDigests() = default;
    // False when one of the algorithms can't be computed; the set then holds none.
    bool Start(DigestEngine &engine, const std::vector<DigestAlgorithm> &algorithms);

    bool Empty() const { return m_digests.empty(); }
    void Add(const char *bytes, std::size_t size);
    // Each algorithm's digest in lower-case hex; the set is empty afterwards.
    std::map<DigestAlgorithm, std::string> Finish();

private:
    std::map<DigestAlgorithm, std::unique_ptr<RunningDigest>> m_digests;
};
