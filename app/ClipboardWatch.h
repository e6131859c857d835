#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QClipboard;
class SettingsStore;

// The opt-in watch of the system clipboard ("Add copied download links to the Clipboard", off
// until the user turns it on): while it is on, a text copied in another program that is one
// download link (IsCopiedDownloadLink, with the user's extensions) is handed to `take`, as a
// dropped link is (the window makes it a download list entry and says so), once per address
// while the program runs. While it is off the clipboard is never read. The primary selection
// (the text marked with the mouse under X11) is never read. User-interface thread.
class ClipboardWatch final : public QObject
{
    Q_OBJECT

public:
    // `read` gives the clipboard's text; by default the clipboard's own, never the selection's.
    ClipboardWatch(SettingsStore &settings,
        std::function<void(const std::vector<std::string> &addresses)> take, QClipboard &clipboard,
        std::function<QString()> read = {});

    // Reads the setting afresh: watches while it is on.
    void Reload();
    bool IsWatching() const { return m_watching; }

    // The clipboard's content has changed.
    void OnClipboardChanged();

private:
    SettingsStore &m_settings;
    std::function<void(const std::vector<std::string> &)> m_take;
    QClipboard &m_clipboard;
    std::function<QString()> m_read;
    bool m_watching = false;
    std::vector<std::string> m_extensions;
    // The addresses taken since the program started.
    std::set<std::string> m_taken;
};
