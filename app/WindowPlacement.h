#pragma once

#include <cstdint>
#include <string>

// The main window's placement as "Settings"/"WindowPos" stores it: ten numbers in the format
// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
struct WindowPlacement
{
    // The flag of a window to be restored maximised.
    static constexpr std::uint32_t kRestoreToMaximized = 2;
    // Show states.
    static constexpr std::uint32_t kShowNormal = 1;
    static constexpr std::uint32_t kShowMinimized = 2;
    static constexpr std::uint32_t kShowMaximized = 3;
    // A position nobody has given.
    static constexpr std::int32_t kNoPosition = -1;

    std::uint32_t flags = 0;
    std::uint32_t showCmd = kShowNormal;
    std::int32_t minX = kNoPosition;
    std::int32_t minY = kNoPosition;
    std::int32_t maxX = kNoPosition;
    std::int32_t maxY = kNoPosition;
    // The rectangle of the window in its normal state; right and bottom lie just outside it.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const WindowPlacement &) const = default;
};

// Reads the ten numbers from `text`. Each is read as the format reads it: blanks first, an
// optional sign, then decimal digits; the commas between them must be there. Fails when fewer
// than ten numbers can be read, or one does not fit its field. Text after the tenth is ignored.
bool ParseWindowPlacement(const std::string &text, WindowPlacement &placement);

// The ten fields in that format: single commas, no blanks.
std::string FormatWindowPlacement(const WindowPlacement &placement);
