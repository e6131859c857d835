#pragma once

#include "res/DialogControls.h"

#include <QDialog>

#include <optional>
#include <string>

class QResizeEvent;

// The "Last Night" window (template 153): the newest night's file, as plain text in a read-only
// box, with an OK button below it. Modeless; one for the main window, kept when closed.
// User-interface thread.
class LastNightWindow final : public QDialog
{
    Q_OBJECT

public:
    // What the window says when no night has been kept.
    static constexpr const char *kNoNight = "No night has been recorded yet.";

    explicit LastNightWindow(QWidget *parent = nullptr);

    // Shows the night of `date` ("2027-01-04") that `text` tells; none: kNoNight.
    void ShowNight(const std::optional<std::string> &date, const std::string &text);
    // The text the box holds.
    QString Text() const;

    const DialogControls &Controls() const { return m_controls; }

protected:
    // The box fills the width and the height above the button, which stays centred below it.
    void resizeEvent(QResizeEvent *event) override;

private:
    DialogControls m_controls;
};
