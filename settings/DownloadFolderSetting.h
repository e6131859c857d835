#pragma once

#include "settings/UserFolders.h"
#include "system/DownloadFolder.h"

#include <string>

class SettingsStore;

// "Save downloads in:": the Desktop (the default), the Download folder, or a folder the user
// picked, kept as "SaveIn" and "SaveFolder" in section "Settings".
enum class SaveIn {
    Desktop,
    DownloadFolder,
    PickedFolder,
};

struct SaveInSetting
{
    SaveIn choice = SaveIn::Desktop;
    std::string pickedFolder; // for PickedFolder: an absolute path

    friend bool operator==(const SaveInSetting &, const SaveInSetting &) = default;
};

// A missing or unknown value, or a picked folder that is no absolute path, reads as the Desktop.
SaveInSetting ReadSaveIn(const SettingsStore &settings);
void WriteSaveIn(SettingsStore &settings, const SaveInSetting &setting);

// The folder a job started now writes to. The Desktop and the Download folder are made where
// they are missing (the Desktop falls back on the home folder, as UserDesktopFolder does); a
// picked folder never is: one that vanished fails the download, saying its name.
DownloadFolder ChosenDownloadFolder(const SaveInSetting &setting, const UserFolderRules &rules);
// A folder given for one run (dawnfetch-cli --output-folder), made absolute from `workingFolder`.
DownloadFolder GivenDownloadFolder(const std::string &folder, const std::string &workingFolder);
