#include "app/ListEntryDialog.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"
#include "res/TextLimit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The form's limits.
constexpr std::pair<int, int> kLimits[] = {
    {kIdcAddress, 100}, {kIdcHour, 2}, {kIdcMinute, 2}, {kIdcRetries, 4}, {kIdcChecksum, 140}};

} // namespace

ListEntryDialog::ListEntryDialog(const JobFormValues &initial, bool startOnly,
    std::function<bool(const JobFormValues &values)> take, QWidget *parent)
    : QDialog(parent)
    , m_take(std::move(take))
{
    m_controls = BuildDialog(kIddListEntry, *this);
    for (const auto &[id, limit] : kLimits) {
        auto &edit = m_controls.Control<QLineEdit>(id);
        edit.setValidator(new TextLimit(edit, limit));
    }
    auto &address = m_controls.Control<QLineEdit>(kIdcAddress);
    address.setText(QString::fromStdString(initial.m_strAddressText));
    address.setReadOnly(startOnly);
    m_controls.Control<QLineEdit>(kIdcRetries).setReadOnly(startOnly);
    auto &checksum = m_controls.Control<QLineEdit>(kIdcChecksum);
    checksum.setText(QString::fromStdString(initial.m_strChecksumText));
    checksum.setReadOnly(startOnly);
    auto &findChecksum = m_controls.Control<QCheckBox>(kIdcFindChecksum);
    findChecksum.setChecked(initial.m_bFindChecksum);
    findChecksum.setEnabled(!startOnly);
    m_controls.Control<QLineEdit>(kIdcHour).setText(QString::fromStdString(initial.m_strHourText));
    m_controls.Control<QLineEdit>(kIdcMinute)
        .setText(QString::fromStdString(initial.m_strMinuteText));
    m_controls.Control<QLineEdit>(kIdcRetries)
        .setText(QString::fromStdString(initial.m_strRetriesText));
    auto &now = m_controls.Control<QCheckBox>(kIdcNow);
    auto &afterPrevious = m_controls.Control<QCheckBox>(kIdcAfterPrevious);
    now.setChecked(initial.m_bNow && !initial.m_bAfterPrevious);
    afterPrevious.setChecked(initial.m_bAfterPrevious);
    // One start at a time: " Now" or "after the one before", or neither for the time.
    connect(&now, &QCheckBox::toggled, &afterPrevious, [&afterPrevious](bool checked) {
        if (checked)
            afterPrevious.setChecked(false);
    });
    connect(&afterPrevious, &QCheckBox::toggled, &now, [&now](bool checked) {
        if (checked)
            now.setChecked(false);
    });
    const QList<QAbstractButton *> amPm = m_controls.RadioGroup(kIdcAm).buttons();
    if (initial.m_nAmPm >= 0 && initial.m_nAmPm < amPm.size())
        amPm[initial.m_nAmPm]->setChecked(true);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    (startOnly ? m_controls.Control<QLineEdit>(kIdcHour) : address).setFocus();
}

JobFormValues ListEntryDialog::Values() const
{
    JobFormValues values;
    values.m_strAddressText = m_controls.Control<QLineEdit>(kIdcAddress).text().toStdString();
    values.m_strHourText = m_controls.Control<QLineEdit>(kIdcHour).text().toStdString();
    values.m_strMinuteText = m_controls.Control<QLineEdit>(kIdcMinute).text().toStdString();
    values.m_strRetriesText = m_controls.Control<QLineEdit>(kIdcRetries).text().toStdString();
    values.m_bNow = m_controls.Control<QCheckBox>(kIdcNow).isChecked();
    values.m_bAfterPrevious = m_controls.Control<QCheckBox>(kIdcAfterPrevious).isChecked();
    values.m_strChecksumText = m_controls.Control<QLineEdit>(kIdcChecksum).text().toStdString();
    values.m_bFindChecksum = m_controls.Control<QCheckBox>(kIdcFindChecksum).isChecked();
    const QButtonGroup &amPm = m_controls.RadioGroup(kIdcAm);
    values.m_nAmPm = static_cast<int>(amPm.buttons().indexOf(amPm.checkedButton()));
    return values;
}

void ListEntryDialog::accept()
{
    if (m_take(Values()))
        QDialog::accept();
}
