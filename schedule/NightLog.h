#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The nights' files in one folder ($XDG_STATE_HOME/dawnfetch/nights): YYYY-MM-DD.txt for each
// day a night ended on, the newest kNightsKept kept, each written whole in one step; and beside
// a night's file, YYYY-MM-DD.held, the summary of a night that ended with a power off, kept for
// the next start of the program. Dates are local dates in days since 1 January 1970.
class NightLog
{
public:
    static constexpr std::size_t kNightsKept = 30;
    // A night's file or a held summary larger than this is not read.
    static constexpr std::size_t kMostFileBytes = std::size_t {1024} * 1024;

    // The folder the nights go in, under the state folder of the XDG rules.
    static std::string FolderUnder(const std::string &stateFolder);

    explicit NightLog(std::string folder);

    const std::string &Folder() const { return m_folder; }
    // "2027-01-04".
    static std::string DateText(std::int64_t day);
    std::string NightFile(std::int64_t day) const;

    // Adds `text` to the day's file, after a blank line when the day holds another night
    // already (one too large to read is begun afresh); then the oldest files beyond
    // kNightsKept go. False when the file could not be written.
    bool Write(std::int64_t day, const std::string &text);

    struct Night
    {
        std::string date; // "2027-01-04"
        std::string text;
    };
    // The newest night's file; none when there is none or it can't be read.
    std::optional<Night> Newest() const;

    // Keeps `stored` beside the day's file for the next start.
    bool Hold(std::int64_t day, const std::string &stored);
    // What the newest held summary says, once; every held summary goes.
    std::optional<std::string> TakeHeld();

private:
    void DropOldNights();

    std::string m_folder;
};
