#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's own artwork: icon 128 (the main window's, also installed for the desktop's
// launcher) and the banner bitmap 133 of the scheduling form, both drawn from SVG.

// The picture resource `id` drawn to fill `size` (logical pixels), keeping its proportions and
// centred; sharp on a screen of `devicePixelRatio`. A null pixmap for an unknown id.
QPixmap ResourcePicture(int id, QSize size, qreal devicePixelRatio = 1.0);

// Icon 128 at the usual sizes.
QIcon ApplicationIcon();
