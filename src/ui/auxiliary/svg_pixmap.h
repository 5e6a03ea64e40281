#pragma once

#include <QPixmap>

namespace pellucor {

// Renders one of the program's SVG pictures at size (logical pixels) for a screen with the
// given device pixel ratio, so it stays sharp at any DPI.
QPixmap SvgPixmap(const QString &path, QSize size, qreal devicePixelRatio);

} // namespace pellucor
