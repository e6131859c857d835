#include "res/Artwork.h"

#include "res/ResourceIds.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

namespace {

QString ResourcePath(int id)
{
    switch (id) {
    case kIdrMainFrame:
        return QStringLiteral(":/dawnfetch/dawnfetch.svg");
    case kIdbBanner:
        return QStringLiteral(":/dawnfetch/banner.svg");
    default:
        return {};
    }
}

} // namespace

QPixmap ResourcePicture(int id, QSize size, qreal devicePixelRatio)
{
    const QString path = ResourcePath(id);
    if (path.isEmpty() || size.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    const QSizeF drawn = renderer.viewBoxF().size().scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((size.width() - drawn.width()) / 2.0, (size.height() - drawn.height()) / 2.0),
        drawn);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    return pixmap;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ResourcePicture(kIdrMainFrame, QSize(side, side)));
    return icon;
}
