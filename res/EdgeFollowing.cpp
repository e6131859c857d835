#include "res/EdgeFollowing.h"

#include <QWidget>

#include <algorithm>

EdgeFollowing::EdgeFollowing(QWidget &form, const DialogControls &controls, const QWidget &growing)
    : m_templateSize(form.size())
{
    form.setMinimumSize(m_templateSize);
    form.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect list = growing.geometry();
    for (const auto &[control, widget] : controls.All()) {
        const QRect place = widget->geometry();
        Qt::Edges edges;
        if (widget == &growing
            || (control->kind == ControlKind::GroupFrame && place.contains(list)))
            edges = Qt::RightEdge | Qt::BottomEdge;
        else if (place.left() > list.right() && place.top() <= list.bottom()
            && place.bottom() >= list.top())
            edges = Qt::LeftEdge | Qt::RightEdge;
        else if (place.top() > list.bottom())
            edges = Qt::TopEdge | Qt::BottomEdge;
        else
            continue;
        m_followers.push_back({widget, place, edges});
    }
}

void EdgeFollowing::Follow(const QWidget &form) const
{
    const int dx = std::max(0, form.width() - m_templateSize.width());
    const int dy = std::max(0, form.height() - m_templateSize.height());
    for (const auto &[widget, place, edges] : m_followers) {
        const QPoint topLeft(place.left() + (edges & Qt::LeftEdge ? dx : 0),
            place.top() + (edges & Qt::TopEdge ? dy : 0));
        const QPoint bottomRight(place.right() + (edges & Qt::RightEdge ? dx : 0),
            place.bottom() + (edges & Qt::BottomEdge ? dy : 0));
        widget->setGeometry(QRect(topLeft, bottomRight));
    }
}
