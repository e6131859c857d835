#pragma once

#include "res/DialogControls.h"
#include "schedule/JobFormValues.h"

#include <QDialog>

#include <functional>

// One entry of the download list (template 151): the scheduling form's boxes (the address,
// " Now" or a time with AM/PM, the retries), the list's own start "after the one before" (which
// unticks " Now", and the other way round), the checksum the file must match and "Look for a
// checksum file", in a small modal dialog of their own. On OK the values go to `take`, which
// checks them as the form's OK does; a refusal (its message shown) keeps the dialog open. For a
// new start of an entry (`startOnly`) the boxes show the entry as it is, and only its start can
// be changed. User-interface thread.
class ListEntryDialog final : public QDialog
{
    Q_OBJECT

public:
    ListEntryDialog(const JobFormValues &initial, bool startOnly,
        std::function<bool(const JobFormValues &values)> take, QWidget *parent);

    const DialogControls &Controls() const { return m_controls; }
    // The boxes' values as they stand.
    JobFormValues Values() const;

    void accept() override;

private:
    DialogControls m_controls;
    std::function<bool(const JobFormValues &)> m_take;
};
