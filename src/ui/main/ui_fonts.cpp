/*
 * Builds a font from an ordered list of families, where the first one installed wins.
 */
#include "ui/main/ui_fonts.h"

#include <QStringList>

namespace pellucor {

QFont UiFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans"),
                      QStringLiteral("Sans Serif")});
    // Guides the choice when none of the families is found.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace pellucor
