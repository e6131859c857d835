#include "transfer/DownloadCheck.h"

#include "transfer/DownloadFile.h"

#include <map>
#include <string>
#include <utility>

DownloadCheck::DownloadCheck(DigestEngine *engine)
    : m_engine(engine)
{ }

void DownloadCheck::SetTyped(const std::optional<Checksum> &typed)
{
    m_typed = typed;
}

void DownloadCheck::SetServerChecksums(std::vector<Checksum> checksums)
{
    m_server = std::move(checksums);
}

void DownloadCheck::SetPublishedChecksums(std::vector<Checksum> checksums)
{
    m_published = std::move(checksums);
}

bool DownloadCheck::HasChecks() const
{
    return m_typed || !m_server.empty() || !m_published.empty();
}

std::vector<Checksum> DownloadCheck::Checks() const
{
    std::vector<Checksum> typed;
    if (m_typed)
        typed.push_back(*m_typed);
    std::vector<Checksum> others = m_server;
    others.insert(others.end(), m_published.begin(), m_published.end());
    return ChecksumsToCheck(typed, others);
}

bool DownloadCheck::Follow(DownloadFile &file)
{
    if (!HasChecks())
        return true;
    if (m_bFailed)
        return false;
    const std::vector<DigestAlgorithm> algorithms = AlgorithmsOf(Checks());
    if (m_bStarted && algorithms == m_algorithms && m_digested == file.Size())
        return true;
    m_bStarted = true;
    m_algorithms = algorithms;
    m_digested = 0;
    if (!m_engine || !m_digests.Start(*m_engine, algorithms)) {
        m_bFailed = true;
        return false;
    }
    if (file.Size() > 0
        && !file.ReadBack([this](const char *bytes, std::size_t size) { Add(bytes, size); })) {
        m_bFailed = true;
        return false;
    }
    return true;
}

void DownloadCheck::Add(const void *data, std::size_t size)
{
    if (!m_bStarted || m_bFailed)
        return;
    m_digests.Add(static_cast<const char *>(data), size);
    m_digested += size;
}

ChecksumVerdict DownloadCheck::Judge(DownloadFile &file, bool &computed)
{
    computed = true;
    if (!HasChecks())
        return {};
    if (!Follow(file)) {
        computed = false;
        return {};
    }
    const std::map<DigestAlgorithm, std::string> digests = m_digests.Finish();
    m_bStarted = false;
    for (const auto &[algorithm, hex] : digests) {
        if (hex.empty()) {
            computed = false;
            return {};
        }
    }
    return JudgeChecksums(Checks(), digests);
}
