#pragma once

#include <QFont>

namespace pellucor {

// The window's fonts: Tahoma at the given pixel size where it exists, else the nearest
// sans-serif face. Pixel sizes are logical pixels, so they scale with the screen.
QFont UiFont(int pixelSize, bool bold = false);

} // namespace pellucor
