#pragma once

#include "res/DialogControls.h"

#include <QDialog>

class SettingsStore;

// "Copied Links" (template 145): whether links copied to the system clipboard go to the address
// book's New Addresses page, and the file name extensions that make a copied address a download
// link. It opens with the stored values (the default extensions where none are stored) and
// writes both on OK; Cancel and the close box write nothing. User-interface thread.
class CopiedLinksDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit CopiedLinksDialog(SettingsStore &settings, QWidget *parent = nullptr);

    const DialogControls &Controls() const { return m_controls; }

    // OK: "WatchClipboard" ("YES" or "NO") and "LinkExtensions", as the user wrote them.
    void accept() override;

private:
    SettingsStore &m_settings;
    DialogControls m_controls;
};

// Runs the dialog modally over `owner`; true when it ended with OK.
bool RunCopiedLinksDialog(SettingsStore &settings, QWidget *owner);
