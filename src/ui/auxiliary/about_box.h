#pragma once

#include "ui/auxiliary/button_menu.h"
#include "ui/auxiliary/matrix_rain.h"

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPainter>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace pellucor {

// The rain's surface: an image the window's paint event shows. Remembers the cells it touched
// so the window repaints only those.
class ImageRainCanvas : public RainCanvas {
public:
    ImageRainCanvas();
    void clear(int width, int height) override;
    void eraseCell(int x, int y, int width, int height) override;
    void drawGlyph(int x, int y, QChar glyph, RainColor color) override;

    // Ends the drawing of one step and hands over the cells it touched.
    QList<QRect> finish();
    const QImage &image() const { return m_image; }

private:
    QPainter &painter();

    QImage m_image;
    QPainter m_painter;
    QFont m_font;
    int m_ascent = 0;
    QList<QRect> m_dirty;
    bool m_allDirty = false;
};

// The about box: the program's name, version and icon and the maker's logo on a black panel,
// with a rain of green glyphs around it. A double-click on the icon slides the panel away and
// shows a hidden picture; a double-click on the picture brings the panel back. The window is
// dragged by its panels and pictures.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    // Renders the logo and the hidden picture anew for the window's current DPI.
    void HighDPIImageYukle();

    void StartRain();
    void ResetRain();
    MatrixRain &rain() { return m_rain; }
    ButtonMenu &buttonMenu() { return m_buttonMenu; }

    // The folder where "License..." looks for license.txt: the program's own.
    QString programFolder;

    QFrame *PanelEgg = nullptr;
    QLabel *ImageEgg = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Image2 = nullptr; // the maker's logo
    QFrame *Bevel1 = nullptr;
    QLabel *Image1 = nullptr;       // the program's icon
    QLabel *Label2 = nullptr;       // name and version
    QPushButton *BitBtn1 = nullptr; // OK
    QPushButton *BitBtn2 = nullptr; // Info
    QLabel *Label5 = nullptr;       // link to the maker's home page
    QMenu *PopupMenu1 = nullptr;
    QAction *Credits1 = nullptr;
    QAction *Howtouninstall1 = nullptr;
    QAction *LicensePrivacyPolicy1 = nullptr;
    QTimer *tmTimer = nullptr;  // one rain step per tick
    QTimer *TimerEgg = nullptr; // slides Panel1 away

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerEggTimer();
    void tmTimerTimer();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void Label5Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void buildPanel();
    bool dragEvent(QWidget *control, QEvent *event);

    ImageRainCanvas m_canvas; // outCanvas
    MatrixRain m_rain;
    ButtonMenu m_buttonMenu;
    bool dragging = false;
    int dx = 0; // screen position of the cursor at the last drag step
    int dy = 0;
    bool m_screenWatched = false;
};

} // namespace pellucor
