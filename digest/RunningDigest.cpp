/*
 * Feeds one stream of bytes to several digests: Start fills the set or leaves it empty, Add hands
 * each piece to every digest, and Finish collects the results and empties the set for another
 * Start.
 */
#include "digest/RunningDigest.h"

bool DownloadDigests::Start(DigestEngine &engine, const std::vector<DigestAlgorithm> &algorithms)
{
    m_digests.clear();
    for (const DigestAlgorithm algorithm : algorithms) {
        std::unique_ptr<RunningDigest> digest = engine.Start(algorithm);
        if (!digest) {
            m_digests.clear();
            return false;
        }
        // An algorithm listed twice keeps one entry.
        m_digests[algorithm] = std::move(digest);
    }
    return true;
}

void DownloadDigests::Add(const char *bytes, std::size_t size)
{
    for (auto &[algorithm, digest] : m_digests)
        digest->Add(bytes, size);
}

std::map<DigestAlgorithm, std::string> DownloadDigests::Finish()
{
    std::map<DigestAlgorithm, std::string> hex;
    for (auto &[algorithm, digest] : m_digests)
        hex[algorithm] = digest->FinishHex();
    m_digests.clear();
    return hex;
}
