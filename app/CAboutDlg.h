#pragma once

#include "res/DialogControls.h"

#include <QDialog>

// The about box (template 100): the program's icon, "Dawnfetch 2.5" and OK. Shown modally.
class CAboutDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    const DialogControls &Controls() const { return m_controls; }

private:
    DialogControls m_controls;
};
