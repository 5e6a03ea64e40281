// The about box's rain, tested on its drop model and the calls it makes on its canvas.
#include "support/qt_printers.h"
#include "ui/auxiliary/matrix_rain.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

using namespace pellucor;

namespace pellucor {
// Found by GoogleTest beside the type, so a failed comparison shows the colour.
void PrintTo(const RainColor &colour, std::ostream *out) {
    *out << "RainColor(" << colour.red << ", " << colour.green << ", " << colour.blue << ')';
}
} // namespace pellucor

namespace {

struct CanvasCall {
    enum Kind { Clear, Erase, Glyph } kind;
    int x;
    int y;
    int width = 0;
    int height = 0;
    QChar glyph;
    RainColor color;
};

class RecordingCanvas : public RainCanvas {
public:
    void clear(int width, int height) override {
        calls.append({CanvasCall::Clear, 0, 0, width, height});
    }
    void eraseCell(int x, int y, int width, int height) override {
        calls.append({CanvasCall::Erase, x, y, width, height});
    }
    void drawGlyph(int x, int y, QChar glyph, RainColor color) override {
        calls.append({CanvasCall::Glyph, x, y, 0, 0, glyph, color});
    }
    int count(CanvasCall::Kind kind) const {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [kind](const CanvasCall &c) { return c.kind == kind; }));
    }
    QList<CanvasCall> calls;
};

} // namespace

TEST(MatrixRain, SeedsTwoDropsPerColumnOfTheMeasuredGrid) {
    RecordingCanvas canvas;
    MatrixRain rain(canvas);
    rain.StartRain(QSize(446, 374));
    EXPECT_EQ(rain.matrixWidth, 55);
    EXPECT_EQ(rain.matrixHeight, 31);
    ASSERT_EQ(rain.RainDropCount, 110);
    QList<int> perColumn(rain.matrixWidth, 0);
    for (int i = 0; i < rain.RainDropCount; ++i) {
        const RainDrop &drop = rain.RainDrops[i];
        EXPECT_EQ(drop.Column, i % 55);
        EXPECT_GE(drop.Row, 0);
        EXPECT_LE(drop.Row, 30);
        EXPECT_GE(drop.Speed, 1);
        EXPECT_LE(drop.Speed, 3);
        EXPECT_GE(drop.Brightness, 0);
        EXPECT_LE(drop.Brightness, 99);
        ++perColumn[drop.Column];
    }
    EXPECT_EQ(perColumn, QList<int>(55, 2));
    ASSERT_FALSE(canvas.calls.isEmpty());
    EXPECT_EQ(canvas.calls.first().kind, CanvasCall::Clear);

    // A reset clears up to the current size but keeps the grid measured at the start.
    canvas.calls.clear();
    rain.ResetRain(QSize(600, 500));
    EXPECT_EQ(canvas.calls.first().width, 600);
    EXPECT_EQ(rain.matrixWidth, 55);
    EXPECT_EQ(rain.RainDropCount, 110);
}

TEST(MatrixRain, GridSizeLimitsTheDrops) {
    RecordingCanvas canvas;
    MatrixRain narrow(canvas);
    narrow.StartRain(QSize(7, 300)); // no whole column
    EXPECT_EQ(narrow.matrixWidth, 0);
    EXPECT_EQ(narrow.RainDropCount, 0);
    narrow.AddRainDrop();
    EXPECT_EQ(narrow.RainDropCount, 0);
    canvas.calls.clear();
    narrow.RainStep();
    EXPECT_TRUE(canvas.calls.isEmpty());

    MatrixRain wide(canvas);
    wide.StartRain(QSize(8 * 3000, 120)); // would want 6000 drops
    EXPECT_EQ(wide.RainDropCount, MatrixRain::kCapacity);
    EXPECT_EQ(wide.RainDrops[MatrixRain::kCapacity - 1].Column, 4999 % 3000);
    wide.AddRainDrop();
    EXPECT_EQ(wide.RainDropCount, MatrixRain::kCapacity);
}

TEST(MatrixRain, ErasesFortyRowsAboveTheHeadWrappingRoundTheGrid) {
    RecordingCanvas canvas;
    MatrixRain rain(canvas);
    struct Case {
        int matrixHeight;
        int row;
        int erased;
    };
    const Case cases[] = {
        {31, 45, 5},              // above the head, no wrap
        {31, 40, 0}, {31, 10, 2}, // -30 + 32
        {31, 0, 24},              // -40 + 32 + 32
        {10, 0, 4},               // a grid under 40 rows wraps four times: -40 + 4 * 11
        {10, 11, 4},              // -29 + 3 * 11
        {0, 1, 0},                // one row to wrap round
    };
    for (const Case &c : cases) {
        rain.matrixHeight = c.matrixHeight;
        EXPECT_EQ(rain.eraseRow(c.row), c.erased) << c.matrixHeight << " " << c.row;
    }
}

TEST(MatrixRain, DrawsEraseDimAndBrightCellsInItsGreens) {
    struct Case {
        int brightness;
        RainColor bright;
        RainColor dim;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}},
        {50, {74, 127, 49}, {24, 42, 16}},
        {99, {148, 252, 98}, {49, 84, 32}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RainBrightColor(c.brightness), c.bright) << c.brightness;
        EXPECT_EQ(RainDimColor(c.brightness), c.dim) << c.brightness;
    }

    RecordingCanvas canvas;
    MatrixRain rain(canvas);
    rain.matrixWidth = 55;
    rain.matrixHeight = 31;
    RainDrop drop{3, 5, 1, 50, QChar()};
    rain.DrawRainGlyph(drop, QChar(u'k'));
    EXPECT_EQ(drop.Glyph, QChar(u'k'));
    ASSERT_EQ(canvas.calls.size(), 3);
    const CanvasCall &erase = canvas.calls.at(0);
    EXPECT_EQ(erase.kind, CanvasCall::Erase);
    EXPECT_EQ(QRect(erase.x, erase.y, erase.width, erase.height),
              QRect(24, (5 - 40 + 64) * 12, 8, 12));
    const CanvasCall &dim = canvas.calls.at(1);
    EXPECT_EQ(dim.kind, CanvasCall::Glyph);
    EXPECT_EQ(QPoint(dim.x, dim.y), QPoint(24, 4 * 12));
    EXPECT_EQ(dim.color, RainDimColor(50));
    const CanvasCall &bright = canvas.calls.at(2);
    EXPECT_EQ(QPoint(bright.x, bright.y), QPoint(24, 5 * 12));
    EXPECT_EQ(bright.color, RainBrightColor(50));
    EXPECT_EQ(bright.glyph, QChar(u'k'));

    // A head on the top row has no cell above it to dim.
    canvas.calls.clear();
    RainDrop top{0, 0, 1, 99, QChar()};
    rain.DrawRainGlyph(top, QChar(u's'));
    EXPECT_EQ(canvas.count(CanvasCall::Erase), 1);
    EXPECT_EQ(canvas.count(CanvasCall::Glyph), 1);
}

TEST(MatrixRain, MovesEachDropByItsSpeedAndRestartsItAtTheTop) {
    RecordingCanvas canvas;
    MatrixRain rain(canvas);
    rain.matrixWidth = 10;
    rain.matrixHeight = 31;
    rain.RainDropCount = 3;
    for (int speed = 1; speed <= 3; ++speed)
        rain.RainDrops[speed - 1] = RainDrop{speed, 0, speed, 50, QChar()};
    for (int step = 0; step < 6; ++step)
        rain.RainStep();
    EXPECT_EQ(rain.RainFrame, 6);
    EXPECT_EQ(rain.RainDrops[0].Row, 6); // every step
    EXPECT_EQ(rain.RainDrops[1].Row, 3); // frames 0, 2, 4
    EXPECT_EQ(rain.RainDrops[2].Row, 2); // frames 0, 3
    // Moving or flickering in place, every drop draws its head at every step.
    EXPECT_EQ(canvas.count(CanvasCall::Erase), 18);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rain.RainGlyphs.contains(rain.RainDrops[i].Glyph));

    // A drop that moves past the grid's last row + 1 starts again at the top with a new speed
    // and brightness (out of range before, so certainly drawn anew) in its own column.
    rain.RainFrame = 0;
    rain.RainDropCount = 1;
    rain.RainDrops[0] = RainDrop{7, 32, 1, 1000, QChar()};
    rain.RainStep();
    EXPECT_EQ(rain.RainDrops[0].Row, 0);
    EXPECT_EQ(rain.RainDrops[0].Column, 7);
    EXPECT_GE(rain.RainDrops[0].Speed, 1);
    EXPECT_LE(rain.RainDrops[0].Speed, 3);
    EXPECT_GE(rain.RainDrops[0].Brightness, 0);
    EXPECT_LE(rain.RainDrops[0].Brightness, 99);
    // The row before the restart (31 + 1) is still inside the grid: no restart there.
    rain.RainDrops[0] = RainDrop{7, 31, 1, 1000, QChar()};
    rain.RainStep();
    EXPECT_EQ(rain.RainDrops[0].Row, 32);
    EXPECT_EQ(rain.RainDrops[0].Brightness, 1000);
}
