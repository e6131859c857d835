#include "res/DialogControls.h"

#include <QButtonGroup>
#include <QLabel>
#include <QtGlobal>

DialogControls::DialogControls(const DialogTemplate &dialog)
    : m_pDialog(&dialog)
{ }

void DialogControls::Add(const ControlTemplate &control, QWidget *widget)
{
    if (control.id != kNoControlId) {
        const bool added = m_index.emplace(control.id, m_entries.size()).second;
        if (!added)
            qFatal("Dialog %d has control id %d twice", TemplateId(), control.id);
    }
    m_entries.push_back({&control, widget});
}

void DialogControls::AddRadioGroup(int firstId, QButtonGroup *group)
{
    m_radioGroups[firstId] = group;
}

QWidget *DialogControls::Find(int id) const
{
    const auto found = m_index.find(id);
    return found == m_index.end() ? nullptr : m_entries[found->second].widget;
}

void DialogControls::Enable(int id, bool enable) const
{
    QWidget &control = Control<QWidget>(id);
    control.setEnabled(enable);
    for (const Entry &entry : m_entries) {
        auto *label = qobject_cast<QLabel *>(entry.widget);
        if (label && label->buddy() == &control)
            label->setEnabled(enable);
    }
}

const ControlTemplate *DialogControls::TemplateOf(int id) const
{
    const auto found = m_index.find(id);
    return found == m_index.end() ? nullptr : m_entries[found->second].control;
}

QButtonGroup &DialogControls::RadioGroup(int firstId) const
{
    const auto found = m_radioGroups.find(firstId);
    if (found == m_radioGroups.end())
        qFatal("Dialog %d has no radio group starting at control %d", TemplateId(), firstId);
    return *found->second;
}

void DialogControls::Fail(int id, const QWidget *found, const char *wanted) const
{
    if (!found)
        qFatal("Dialog %d has no control %d (wanted a %s)", TemplateId(), id, wanted);
    qFatal("Dialog %d: control %d is a %s, not a %s", TemplateId(), id,
        found->metaObject()->className(), wanted);
}
