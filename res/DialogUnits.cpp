#include "res/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace {

// value * numerator / denominator, rounded half away from zero.
int ScaleRounded(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

int AverageWidth(const QFontMetrics &metrics)
{
    // The average over both alphabets, rounded: width of the 52 letters / 26, plus 1, halved.
    static const QString kAlphabets =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (metrics.horizontalAdvance(kAlphabets) / 26 + 1) / 2;
}

} // namespace

DialogUnits::DialogUnits(const QFont &font)
    : DialogUnits(AverageWidth(QFontMetrics(font)), QFontMetrics(font).height())
{ }

DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : m_nBaseX(averageCharWidth)
    , m_nBaseY(charHeight)
{ }

int DialogUnits::X(int units) const
{
    return ScaleRounded(units, m_nBaseX, 4);
}

int DialogUnits::Y(int units) const
{
    return ScaleRounded(units, m_nBaseY, 8);
}

QSize DialogUnits::Size(int width, int height) const
{
    return {X(width), Y(height)};
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    return {X(x), Y(y), X(width), Y(height)};
}
