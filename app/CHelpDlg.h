#pragma once

#include "res/DialogControls.h"

#include <QDialog>

#include <string>

class QResizeEvent;

// The help window (template 103): the user guide in a read-only text box with an OK button
// below it. Modeless and independent: every Help command opens another one, which deletes itself
// when closed. User-interface thread.
class CHelpDlg final : public QDialog
{
    Q_OBJECT

public:
    CHelpDlg();

    // Makes the window's controls, puts m_strHelpText into the text box (scrolled to its
    // beginning) and shows the window.
    void Create();

    // Lays the two controls out for a client area of `cx` × `cy` pixels: the text box fills the
    // width and the height above the button; the button keeps its size, centred at the bottom.
    // Does nothing before both controls exist.
    void OnSize(int cx, int cy);

    const DialogControls &Controls() const { return m_controls; }

    std::string m_strHelpText; // "\r\r\n" ends every line

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DialogControls m_controls;
};
