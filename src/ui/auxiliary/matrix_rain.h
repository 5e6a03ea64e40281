#pragma once

#include <QChar>
#include <QRandomGenerator>
#include <QSize>
#include <QString>

#include <array>

namespace pellucor {

// One falling drop of the about box's character rain.
struct RainDrop {
    int Column = 0;     // glyph column, 0-based
    int Row = 0;        // row of the head, 0-based; runs from 0 to matrixHeight + 1
    int Speed = 1;      // 1 to 3: moves one row every Speed steps
    int Brightness = 0; // 0 to 99, in percent
    QChar Glyph;        // the glyph drawn last
};

struct RainColor {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const RainColor &, const RainColor &) = default;
};

// The green of a drop's head at the given brightness (0 to 99)...
RainColor RainBrightColor(int brightness);
// ...and of the cell above it, a third as bright.
RainColor RainDimColor(int brightness);

// Where the rain draws. Coordinates are pixels of the window's surface.
class RainCanvas {
public:
    virtual ~RainCanvas() = default;
    virtual void clear(int width, int height) = 0; // black from (0, 0)
    virtual void eraseCell(int x, int y, int width, int height) = 0;
    virtual void drawGlyph(int x, int y, QChar glyph, RainColor color) = 0;
};

// The rain of green glyphs behind the about box's panel. The grid is measured once from the
// window's size when the rain starts; each step moves every drop by its speed and touches at
// most three cells per drop, so a step never redraws the whole surface. The drop array has a
// fixed capacity and nothing is allocated after construction.
class MatrixRain {
public:
    static constexpr int kCapacity = 5000;
    static constexpr int kTrailRows = 40; // rows between a head and the cell it erases

    explicit MatrixRain(RainCanvas &canvas) : outCanvas(&canvas) {}

    // Measures the grid from outerSize and seeds the drops; the caller starts its timer.
    void StartRain(QSize outerSize);
    // Clears the surface up to currentSize and seeds the drops anew on the measured grid.
    void ResetRain(QSize currentSize);
    void SeedRain();
    void AddRainDrop();
    void RainStep();
    void DrawRainGlyph(RainDrop &drop, QChar glyph);

    // The erased row for a head at row: 40 rows up, wrapped round the grid's height + 1 rows.
    int eraseRow(int row) const;

    RainCanvas *outCanvas;
    int matrixWidth = 0;
    int matrixHeight = 0;
    int charWidth = 8;
    int charHeight = 12;
    int bitmapWidth = 0;
    int bitmapHeight = 0;

    QString RainGlyphs = QStringLiteral("kes");
    std::array<RainDrop, kCapacity> RainDrops{};
    int RainDropCount = 0;
    int RainFrame = 0;

    QRandomGenerator random{QRandomGenerator::securelySeeded()};

private:
    int randomBetween(int low, int high); // both ends included
};

} // namespace pellucor
