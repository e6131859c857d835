#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Converts dialog units into pixels for one font, the way dialog units are defined: a horizontal
// unit is a quarter of the font's average character width, a vertical one an eighth of its
// height. So a window built in dialog units grows with its font and the screen's resolution.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont &font);
    DialogUnits(int averageCharWidth, int charHeight);

    int AverageCharWidth() const { return m_nBaseX; }
    int CharHeight() const { return m_nBaseY; }

    int X(int units) const;
    int Y(int units) const;
    QSize Size(int width, int height) const;
    QRect Rect(int x, int y, int width, int height) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};
