/*
 * Keeps the user's choice of save folder in the settings as a word, plus a path for a picked
 * folder, and turns it into the folder a job writes to. ReadSaveIn falls back to the Desktop for
 * whatever it can't use, so its result can go straight to ChosenDownloadFolder. A folder given for
 * one run bypasses the settings.
 */
#include "settings/DownloadFolderSetting.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "system/Files.h"

using namespace SettingsKeys;

namespace {

constexpr std::string_view kSaveInDesktop = "Desktop";
constexpr std::string_view kSaveInDownloadFolder = "Downloads";
constexpr std::string_view kSaveInFolder = "Folder";

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character so that the root stays "/"; "/data//" becomes "/data".
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

// The last part of a path: "Downloads" of "/home/u/Downloads".
std::string LastPart(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size())
        return path;
    return path.substr(slash + 1);
}

} // namespace

SaveInSetting ReadSaveIn(const SettingsStore &settings)
{
    const std::string choice = settings.ReadString(kSectionSettings, kSaveIn);
    if (choice == kSaveInDownloadFolder)
        return {SaveIn::DownloadFolder, {}};
    if (choice == kSaveInFolder) {
        const std::string folder = settings.ReadString(kSectionSettings, kSaveFolder);
        // A relative or empty path falls through to the Desktop below.
        if (folder.starts_with('/'))
            return {SaveIn::PickedFolder, WithoutTrailingSlash(folder)};
    }
    return {};
}

void WriteSaveIn(SettingsStore &settings, const SaveInSetting &setting)
{
    const std::string_view choice = setting.choice == SaveIn::DownloadFolder ? kSaveInDownloadFolder
        : setting.choice == SaveIn::PickedFolder                             ? kSaveInFolder
                                                                             : kSaveInDesktop;
    settings.WriteString(kSectionSettings, kSaveIn, std::string(choice));
    // A folder picked earlier stays stored when another choice is written, though ReadSaveIn then
    // leaves it out.
    if (setting.choice == SaveIn::PickedFolder)
        settings.WriteString(kSectionSettings, kSaveFolder, setting.pickedFolder);
}

DownloadFolder ChosenDownloadFolder(const SaveInSetting &setting, const UserFolderRules &rules)
{
    switch (setting.choice) {
    case SaveIn::DownloadFolder: {
        const std::string folder = DownloadFolderOf(rules);
        // A folder that can't be made fails the download there, under its name.
        MakeFolders(folder);
        return {folder, LastPart(folder)};
    }
    case SaveIn::PickedFolder:
        return {setting.pickedFolder, setting.pickedFolder};
    case SaveIn::Desktop:
        break;
    }
    const std::string desktop = DesktopFolder(rules);
    // Without a Desktop path, or if it can't be made, the home folder is used and is not created
    // here.
    if (!desktop.empty() && MakeFolders(desktop))
        return {desktop, {}};
    return {HomeFolder(rules), {}};
}

DownloadFolder GivenDownloadFolder(const std::string &folder, const std::string &workingFolder)
{
    // From "/work", "out/" becomes "/work/out"; an absolute folder ignores workingFolder.
    std::string path = folder.starts_with('/') ? folder : workingFolder + "/" + folder;
    path = WithoutTrailingSlash(path);
    return {path, path};
}
