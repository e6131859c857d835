#include "res/DialogTemplates.h"

#include <array>

namespace {

const std::array<const DialogTemplate *, 11> kTemplates {
    &kDialogAboutBox,
    &kDialogHelp,
    &kDialogForm,
    &kDialogConnection,
    &kDialogAddressEntry,
    &kDialogProxy,
    &kDialogAddressPage,
    &kDialogDownloadList,
    &kDialogListEntry,
    &kDialogCopiedLinks,
    &kDialogNightSettings,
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
