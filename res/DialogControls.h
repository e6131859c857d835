#pragma once

#include "res/DialogTemplate.h"

#include <QWidget>

#include <map>
#include <vector>

class QButtonGroup;

// The widgets built from one dialog template, found by control id.
//
// Control<T>(id) is how code reaches a control it relies on: an id the template lacks, or a
// control of another kind than T, is a fault of the program and stops it at once with a message
// naming the template and the id (a test builds every template and asks for every id).
class DialogControls
{
public:
    struct Entry
    {
        const ControlTemplate *control;
        QWidget *widget;
    };

    DialogControls() = default;
    explicit DialogControls(const DialogTemplate &dialog);

    void Add(const ControlTemplate &control, QWidget *widget);
    // Radio buttons of one group; `firstId` is the id of the group's first button.
    void AddRadioGroup(int firstId, QButtonGroup *group);

    int TemplateId() const { return m_pDialog ? m_pDialog->id : 0; }
    const DialogTemplate *Template() const { return m_pDialog; }

    // The control with this id, or nullptr.
    QWidget *Find(int id) const;
    // The control with this id if it is a T, else nullptr.
    template<typename T> T *Lookup(int id) const { return qobject_cast<T *>(Find(id)); }
    // The control with this id, which must exist and be a T.
    template<typename T> T &Control(int id) const
    {
        QWidget *widget = Find(id);
        T *control = qobject_cast<T *>(widget);
        if (!control)
            Fail(id, widget, T::staticMetaObject.className());
        return *control;
    }

    // Enables or disables the control with this id, which must exist, with the label that names
    // it.
    void Enable(int id, bool enable) const;

    // The template entry of the control with this id, or nullptr.
    const ControlTemplate *TemplateOf(int id) const;
    // The group whose first button has this id; must exist.
    QButtonGroup &RadioGroup(int firstId) const;
    // Every control, labels and frames included, in template order.
    const std::vector<Entry> &All() const { return m_entries; }

private:
    [[noreturn]] void Fail(int id, const QWidget *found, const char *wanted) const;

    const DialogTemplate *m_pDialog = nullptr;
    std::vector<Entry> m_entries;
    std::map<int, std::size_t> m_index;
    std::map<int, QButtonGroup *> m_radioGroups;
};
