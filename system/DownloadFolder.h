#pragma once

#include <string>

// The folder a job's files are written to, and how the report's texts name it.
struct DownloadFolder
{
    std::string path;
    // "Downloads", a folder's path; empty for the Desktop, which the texts call "your Desktop".
    std::string shownName;

    friend bool operator==(const DownloadFolder &, const DownloadFolder &) = default;
};
