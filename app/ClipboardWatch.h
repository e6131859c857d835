#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

class ProgressReport;
class QClipboard;
class SettingsStore;
class listbox;

// The opt-in watch of the system clipboard ("Add copied download links to the Clipboard", off
// until the user turns it on): while it is on, a text copied in another program that is one
// download link (IsCopiedDownloadLink, with the user's extensions) goes to the New Addresses
// page, as a dropped link does, once per address while the program runs, with a line in the
// progress report; a full page gets a line saying so instead of the page's message box. While
// it is off the clipboard is never read. The primary selection (the text marked with the
// mouse under X11) is never read. User-interface thread.
class ClipboardWatch final : public QObject
{
    Q_OBJECT

public:
    // `read` gives the clipboard's text; by default the clipboard's own, never the selection's.
    ClipboardWatch(SettingsStore &settings, listbox &page, ProgressReport &report,
        QClipboard &clipboard, std::function<QString()> read = {});

    // Reads the setting afresh: watches while it is on.
    void Reload();
    bool IsWatching() const { return m_watching; }

    // The clipboard's content has changed.
    void OnClipboardChanged();

private:
    SettingsStore &m_settings;
    listbox &m_page;
    ProgressReport &m_report;
    QClipboard &m_clipboard;
    std::function<QString()> m_read;
    bool m_watching = false;
    std::vector<std::string> m_extensions;
    // The addresses taken since the program started.
    std::set<std::string> m_taken;
};

// The report's lines about a copied link, each with its address.
inline constexpr const char *kCopiedLinkAdded = "Added the copied link %s to the Clipboard";
inline constexpr const char *kCopiedLinkNoRoom =
    "The copied link %s was not added: the Clipboard can store up to %d addresses";
inline constexpr const char *kCopiedLinkNotSaved =
    "Could not save the copied link %s in the Clipboard";
