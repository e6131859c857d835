#pragma once

#include "res/DialogTemplate.h"

#include <span>

// The templates of the program's windows, each in a file of its own.
extern const DialogTemplate kDialogForm; // 130, the scheduling form
extern const DialogTemplate kDialogAboutBox; // 100
extern const DialogTemplate kDialogHelp; // 103
extern const DialogTemplate kDialogConnection; // 139, the Internet connection
extern const DialogTemplate kDialogAddressEntry; // 140, one address for the address book
extern const DialogTemplate kDialogProxy; // 141, the proxy configuration
extern const DialogTemplate kDialogAddressPage; // 144, one tab of the address book
extern const DialogTemplate kDialogDownloadList; // 150, the download list
extern const DialogTemplate kDialogListEntry; // 151, one entry of the download list
extern const DialogTemplate kDialogListQuestion; // 154, the download list's question bar
extern const DialogTemplate kDialogCopiedLinks; // 145, the watch of copied links
extern const DialogTemplate kDialogLogins; // 146, the logins kept per site
extern const DialogTemplate kDialogNightSettings; // 152, the list's night, in the list window
extern const DialogTemplate kDialogSaveIn; // 160, the folder downloads are saved in
extern const DialogTemplate kDialogLastNight; // 153, the summary of the last night

// Every template, in the order of their numbers.
std::span<const DialogTemplate *const> AllDialogTemplates();

// The template with the number `id`, or nullptr.
const DialogTemplate *FindDialogTemplate(int id);
