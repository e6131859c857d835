#pragma once

#include "res/DialogControls.h"

#include <QDialog>
#include <QSize>

#include <optional>
#include <string>

class QHideEvent;
class QResizeEvent;
class SettingsStore;

// The help window (template 103): the user guide in a read-only text box with an OK button
// below it. Modeless and independent: every Help command opens another one, which deletes itself
// when closed. It opens at the size it last had ("Settings"/"HelpWindowPos", in the main
// window's format), or else at one that shows the guide's lines whole, as many as the screen
// has room for; either way within the screen. User-interface thread.
class CHelpDlg final : public QDialog
{
    Q_OBJECT

public:
    // `settings` keeps the window's size; it outlives the window.
    explicit CHelpDlg(SettingsStore &settings);

    // Makes the window's controls, puts m_strHelpText into the text box (scrolled to its
    // beginning) and shows the window.
    void Create();

    // Lays the two controls out for a client area of `cx` × `cy` pixels: the text box fills the
    // width and the height above the button; the button keeps its size, centred at the bottom.
    // Does nothing before both controls exist.
    void OnSize(int cx, int cy);

    const DialogControls &Controls() const { return m_controls; }

    std::string m_strHelpText; // "\r\r\n" ends every line

    // How many of the guide's lines the text box shows when it opens at its own size.
    static constexpr int kShownLines = 30;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The size that shows kShownLines whole lines of the guide.
    QSize GuideSize() const;
    std::optional<QSize> StoredSize() const;

    SettingsStore &m_settings;
    DialogControls m_controls;
};
