/*
 * Draws an SVG into a transparent pixmap: the buffer has size times ratio device pixels, while
 * painting uses logical coordinates, so 24 at 2.0 fills 48.
 */
#include "ui/auxiliary/svg_pixmap.h"

#include <QPainter>
#include <QSvgRenderer>

namespace pellucor {

QPixmap SvgPixmap(const QString &path, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace pellucor
