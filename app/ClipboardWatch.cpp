#include "app/ClipboardWatch.h"

#include "addressbook/IncomingAddresses.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QClipboard>

#include <utility>

using namespace SettingsKeys;

ClipboardWatch::ClipboardWatch(SettingsStore &settings,
    std::function<void(const std::vector<std::string> &addresses)> take, QClipboard &clipboard,
    std::function<QString()> read)
    : m_settings(settings)
    , m_take(std::move(take))
    , m_clipboard(clipboard)
    , m_read(read ? std::move(read) : [this] { return m_clipboard.text(QClipboard::Clipboard); })
{
    Reload();
}

void ClipboardWatch::Reload()
{
    const bool watch = IsSwitchOn(m_settings.ReadString(kSectionSettings, kWatchClipboard));
    m_extensions = ParseExtensionList(m_settings.ReadString(kSectionSettings, kLinkExtensions));
    if (watch == m_watching)
        return;
    m_watching = watch;
    // Only the clipboard's own signal: selectionChanged, the primary selection's, is never
    // listened to.
    if (watch)
        connect(&m_clipboard, &QClipboard::dataChanged, this, &ClipboardWatch::OnClipboardChanged);
    else
        disconnect(&m_clipboard, &QClipboard::dataChanged, this, nullptr);
}

void ClipboardWatch::OnClipboardChanged()
{
    // A link copied in one of the program's own windows is already the user's here.
    if (!m_watching || m_clipboard.ownsClipboard())
        return;
    const std::string text = m_read().toStdString();
    if (!IsCopiedDownloadLink(text, m_extensions))
        return;
    const std::string address = AddressesInText(text).front();
    if (m_taken.contains(address))
        return;
    m_taken.insert(address);
    m_take({address});
}
