#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Putting a whole new text in place of a file in one step, so that a reader, or the next start
// after a crash or a power cut, finds the old file or the new one and never a part of either.

struct ReplaceOptions
{
    // The file's permissions. Where none are given an existing file keeps its own, and a new file
    // gets what any new file gets (0666 less the umask).
    std::optional<mode_t> mode;
    // A symbolic link at the path stays, and its target is replaced; otherwise the link is.
    bool keepLink = false;
    // Runs after the temporary file is on the disk and before the rename: a test's way to stop
    // the process at the worst moment.
    std::function<void()> beforeRename;
};

// Writes `content` to `path` through a temporary file in the same folder, PATH.tmp-XXXXXX:
// written, synced, renamed over `path`, the folder synced. On failure `path` is as it was and
// the temporary file is gone.
bool ReplaceFileAtomically(
    const std::string &path, std::string_view content, const ReplaceOptions &options = {});

// Takes away the temporary files that replaces of `path` cut off between their write and their
// rename left behind. Only where no other replace of `path` can be running (under its lock).
void RemoveLeftTemporaries(const std::string &path);
