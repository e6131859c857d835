/*
 * Keeps the job's own copy of the download folder's path, with its closing separator added where
 * missing.
 */
#include "job/CNimbDoc.h"

#include <cstring>
#include <new>

CNimbDoc::CNimbDoc() = default;

CNimbDoc::~CNimbDoc() = default;

bool CNimbDoc::SetDesktopDir(const char *path)
{
    constexpr char kSeparator = '/';
    const std::size_t length = std::strlen(path);
    const bool hasSeparator = length > 0 && path[length - 1] == kSeparator;
    // Room for one more character and the terminator.
    m_pszDesktopDir.reset(new (std::nothrow) char[length + 2]);
    // The earlier path is already gone here, so a failed allocation leaves no folder.
    if (!m_pszDesktopDir)
        return false;
    std::memcpy(m_pszDesktopDir.get(), path, length);
    std::size_t end = length;
    if (!hasSeparator)
        m_pszDesktopDir[end++] = kSeparator;
    // "/tmp" takes 6 bytes and gets its terminator at index 5, after the added "/".
    m_pszDesktopDir[end] = '\0';
    return true;
}

bool CNimbDoc::SetDownloadFolder(const DownloadFolder &folder)
{
    m_strFolderName = folder.shownName;
    return SetDesktopDir(folder.path.c_str());
}
