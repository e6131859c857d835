#pragma once

#include "res/DialogControls.h"

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Lets a form built from a template take whatever room its window gives it, never less than the
// template's: one control (a list) grows with the form, its right and bottom edges following the
// form's, and so do those of a frame around it; what stands beside it moves right with it and what
// lies below moves down. Everything else keeps its place.
class EdgeFollowing
{
public:
    EdgeFollowing() = default;
    // Takes `form`'s present size as the template's and the places of `controls` at it, and lets
    // `form` grow from there; `growing` is one of `controls`.
    EdgeFollowing(QWidget &form, const DialogControls &controls, const QWidget &growing);

    // Puts every following control at its place for `form`'s present size; for its resize event.
    void Follow(const QWidget &form) const;

private:
    // A control that follows some edges of the form as it grows beyond the template's size.
    struct Follower
    {
        QWidget *widget;
        QRect place; // at the template's size
        Qt::Edges edges;
    };

    QSize m_templateSize;
    std::vector<Follower> m_followers;
};
