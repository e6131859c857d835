#include "res/DialogTemplates.h"

#include <array>

namespace {

const std::array<const DialogTemplate *, 15> kTemplates {
    &kDialogAboutBox,
    &kDialogHelp,
    &kDialogForm,
    &kDialogConnection,
    &kDialogAddressEntry,
    &kDialogProxy,
    &kDialogAddressPage,
    &kDialogDownloadList,
    &kDialogListEntry,
    &kDialogListQuestion,
    &kDialogCopiedLinks,
    &kDialogLogins,
    &kDialogNightSettings,
    &kDialogSaveIn,
    &kDialogLastNight,
};

} // namespace

std::span<const DialogTemplate *const> AllDialogTemplates()
{
    return kTemplates;
}

const DialogTemplate *FindDialogTemplate(int id)
{
    for (const DialogTemplate *dialog : kTemplates) {
        if (dialog->id == id)
            return dialog;
    }
    return nullptr;
}
