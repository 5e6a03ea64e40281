/*
 * Simulates falling glyphs on a character grid and draws them through a RainCanvas. StartRain must
 * run first, because it stores the size from which ResetRain derives the grid and seeds the drops.
 * After that, each RainStep draws every drop and advances those whose turn it is.
 */
#include "ui/auxiliary/matrix_rain.h"

namespace pellucor {
namespace {

// Takes b from 0 to 255. Brightness 99 gives b = 252 and the colour (148, 252, 98); the dim
// variant gives b = 84.
RainColor GreenOf(int b) {
    return {b * 150 / 255, b, b * 100 / 255};
}

} // namespace

RainColor RainBrightColor(int brightness) {
    return GreenOf(brightness * 255 / 100);
}

RainColor RainDimColor(int brightness) {
    return GreenOf(brightness * 255 / 100 / 3);
}

void MatrixRain::StartRain(QSize outerSize) {
    RainFrame = 0;
    bitmapWidth = outerSize.width();
    bitmapHeight = outerSize.height();
    ResetRain(outerSize);
}

void MatrixRain::ResetRain(QSize currentSize) {
    outCanvas->clear(currentSize.width(), currentSize.height());
    charWidth = 8;
    charHeight = 12;
    // The size measured when the rain started, not the current one.
    matrixWidth = bitmapWidth / charWidth;
    matrixHeight = bitmapHeight / charHeight;
    SeedRain();
}

void MatrixRain::SeedRain() {
    RainDropCount = 0;
    // Two drops per column: a width of 960 makes 120 columns and 240 drops, with AddRainDrop
    // stopping at the array's capacity.
    for (int i = 0; i < 2 * matrixWidth; ++i)
        AddRainDrop();
}

void MatrixRain::AddRainDrop() {
    // Without a column there is nowhere to put a drop.
    if (RainDropCount >= kCapacity || matrixWidth <= 0)
        return;
    RainDrop &drop = RainDrops[RainDropCount];
    drop.Column = RainDropCount % matrixWidth;
    drop.Row = matrixHeight > 0 ? randomBetween(0, matrixHeight - 1) : 0;
    drop.Speed = randomBetween(1, 3);
    drop.Brightness = randomBetween(0, 99);
    ++RainDropCount;
}

void MatrixRain::RainStep() {
    for (int i = 0; i < RainDropCount; ++i) {
        RainDrop &drop = RainDrops[i];
        const QChar glyph = RainGlyphs.isEmpty()
                                ? QChar(u' ')
                                : RainGlyphs.at(randomBetween(0, RainGlyphs.size() - 1));
        // A larger Speed is slower: with 3 the drop moves on frames 0, 3, 6 and so on.
        if (RainFrame % drop.Speed == 0) {
            DrawRainGlyph(drop, glyph);
            ++drop.Row;
            if (drop.Row > matrixHeight + 1) {
                drop.Row = 0;
                drop.Speed = randomBetween(1, 3);
                drop.Brightness = randomBetween(0, 99);
            }
        } else {
            DrawRainGlyph(drop, glyph); // the head flickers in place
        }
    }
    ++RainFrame;
}

int MatrixRain::eraseRow(int row) const {
    // Adding the wrap height until the row is not negative, done in one step.
    const int wrap = matrixHeight + 1;
    // With matrixHeight 30 the wrap is 31: row 5 gives -35, the remainder is -4, and the result is
    // row 27.
    const int r = row - kTrailRows;
    return r >= 0 ? r : ((r % wrap) + wrap) % wrap;
}

void MatrixRain::DrawRainGlyph(RainDrop &drop, QChar glyph) {
    drop.Glyph = glyph;
    const int x = drop.Column * charWidth;
    outCanvas->eraseCell(x, eraseRow(drop.Row) * charHeight, charWidth, charHeight);
    // A head in row 0 has no cell above it to dim.
    if (drop.Row > 0)
        outCanvas->drawGlyph(x, (drop.Row - 1) * charHeight, glyph, RainDimColor(drop.Brightness));
    outCanvas->drawGlyph(x, drop.Row * charHeight, glyph, RainBrightColor(drop.Brightness));
}

int MatrixRain::randomBetween(int low, int high) {
    // bounded() excludes its upper bound, hence the + 1.
    return random.bounded(low, high + 1);
}

} // namespace pellucor
