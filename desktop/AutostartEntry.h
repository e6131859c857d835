#pragma once

#include "version/DawnfetchAppId.h"

#include <string>

class SettingsStore;

// The XDG autostart entry that starts the program minimised at login while the download list
// holds an entry still to run, so that a restart in the night does not lose the list:
// $XDG_CONFIG_HOME/autostart/ and the desktop entry's name (~/.config without it).
namespace AutostartEntry {

inline constexpr const char *kFileName = kDawnfetchDesktopFile;

// The entry's place for this user.
std::string DefaultPath();
// Its text: the program with --minimized.
std::string Text();

// Whether the user lets the list start the program at login: "Settings"/"StartWithList",
// on unless it is exactly "NO".
bool IsAllowed(const SettingsStore &settings);

// Writes the entry at `path` when `wanted`, removes it otherwise; a file of that name that is
// not ours is left alone either way. Returns whether the entry is now as wanted.
bool Update(const std::string &path, bool wanted);

} // namespace AutostartEntry
