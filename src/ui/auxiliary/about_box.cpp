/*
 * Shows a fixed-size About dialog: a panel with logo, version, buttons and a link lies over an
 * animated background of falling characters. One timer advances the animation, which draws through
 * ImageRainCanvas into an off-screen image; finish() then hands back the changed rectangles, and
 * paintEvent copies them from that image to the window. A second timer slides the panel aside to
 * uncover a picture, and a double-click on the picture puts the panel back. Mouse events of the
 * labels and the dialog itself pass through one event filter, which sorts them into double-clicks,
 * link clicks and dragging of the window.
 */
#include "ui/auxiliary/about_box.h"

#include "core/app/app_identity.h"
#include "core/net/url_encoding.h"
#include "core/options/maker_site.h"
#include "ui/auxiliary/auxiliary_resources.h"
#include "ui/auxiliary/svg_pixmap.h"
#include "ui/main/message_box.h"
#include "ui/main/ui_fonts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace pellucor {
namespace {

constexpr int kClientWidth = 446;
constexpr int kClientHeight = 374;

const char kButtonStyle[] =
    "QPushButton { color: white; background-color: #1c1c1c; border: 1px solid #6a6a6a;"
    " border-radius: 3px; padding: 2px 8px; }"
    "QPushButton:hover { background-color: #2a2a2a; }"
    "QPushButton:focus { border-color: #4cd964; }"
    "QPushButton:pressed { background-color: #3a3a3a; }";

void OpenWebPage(const QString &address) {
    QDesktopServices::openUrl(WebAddressToOpen(address)); // the result is not examined
}

QFont RainFont() {
    // The rain's cells are 12 pixels high: the largest face whose lines fit.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("Monospace")});
    font.setStyleHint(QFont::Monospace);
    // Tries 12 pixels down to 7 and stops at the first size whose line height is 12 or less; when
    // none fits, 7 stays set.
    for (int pixels = 12; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= 12)
            break;
    }
    return font;
}

} // namespace

ImageRainCanvas::ImageRainCanvas() : m_font(RainFont()) {
    // drawGlyph receives the top of a cell, but drawText wants the baseline, so the ascent is kept
    // to convert one to the other.
    m_ascent = QFontMetrics(m_font).ascent();
}

void ImageRainCanvas::clear(int width, int height) {
    // Painting has to end before the image below is replaced, as an active painter must not lose
    // its device.
    if (m_painter.isActive())
        m_painter.end();
    // At least one pixel each way: a QImage without any size is null and cannot be painted on.
    const QSize size(std::max(width, 1), std::max(height, 1));
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_RGB32);
    m_image.fill(Qt::black);
    m_allDirty = true;
}

// Opens the painter on the first drawing after finish() or clear() and keeps it for the drawings
// that follow. begin() resets the painter's state, so font and background are set again each time.
QPainter &ImageRainCanvas::painter() {
    if (!m_painter.isActive()) {
        m_painter.begin(&m_image);
        m_painter.setFont(m_font);
        // Opaque mode fills the background behind the text, so a new glyph covers the old one
        // without a separate erase.
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(Qt::black);
    }
    return m_painter;
}

void ImageRainCanvas::eraseCell(int x, int y, int width, int height) {
    const QRect cell(x, y, width, height);
    painter().fillRect(cell, Qt::black);
    m_dirty.append(cell);
}

void ImageRainCanvas::drawGlyph(int x, int y, QChar glyph, RainColor color) {
    QPainter &p = painter();
    p.setPen(QColor(color.red, color.green, color.blue));
    const QString text(glyph);
    p.drawText(QPoint(x, y + m_ascent), text); // on the black background brush
    // The noted area is as wide as the glyph's advance and 14 pixels high, two more than a cell: a
    // glyph drawn at y = 24 marks rows 24 to 37.
    m_dirty.append(QRect(x, y, p.fontMetrics().horizontalAdvance(text), 12 + 2));
}

// Ends the painting so that the image can be read, then returns what changed since the previous
// call. After a clear() that is the whole image, and the single cells collected meanwhile are
// dropped.
QList<QRect> ImageRainCanvas::finish() {
    if (m_painter.isActive())
        m_painter.end();
    QList<QRect> dirty;
    // The swap leaves m_dirty empty for the next step, whichever list is returned.
    dirty.swap(m_dirty);
    if (m_allDirty) {
        m_allDirty = false;
        return {m_image.rect()};
    }
    return dirty;
}

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      programFolder(QCoreApplication::applicationDirPath()), m_rain(m_canvas) {
    InitAuxiliaryResources();
    setAttribute(Qt::WA_OpaquePaintEvent); // the rain's image covers every pixel
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(UiFont(11));
    setWindowTitle(QStringLiteral("About"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setFixedSize(kClientWidth, kClientHeight);
    // Centres the window in the usable screen area. With 1920 x 1080 available the centres are
    // (959, 539) and (222, 186), which puts the window at (737, 353).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Must precede the connections and event filters below, which use the widgets and actions made
    // here.
    buildPanel();

    tmTimer = new QTimer(this);
    tmTimer->setInterval(50);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    TimerEgg = new QTimer(this);
    TimerEgg->setInterval(5);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    // A button emits pressed before clicked, so m_buttonMenu knows of the press by the time
    // BitBtn2Click asks it for the menu.
    connect(BitBtn2, &QPushButton::pressed, this, [this] { m_buttonMenu.notePress(BitBtn2); });
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this,
            &TAboutBox::LicensePrivacyPolicy1Click);

    // The two buttons are not in this list and so keep their normal mouse handling; a press on
    // them does not drag the window.
    for (QWidget *control :
         std::initializer_list<QWidget *>{this, Panel1, Image1, Image2, Label2, ImageEgg, Label5})
        control->installEventFilter(this);

    // Comes last because it fills the widgets and starts tmTimer.
    FormCreate();
}

TAboutBox::~TAboutBox() {
    // The timers are children of the dialog and are deleted only by the base class, after m_rain
    // and m_canvas are gone; they are stopped while those members still exist.
    tmTimer->stop();
    TimerEgg->stop();
}

void TAboutBox::buildPanel() {
    QPalette onBlack = palette();
    onBlack.setColor(QPalette::Window, Qt::black);
    onBlack.setColor(QPalette::WindowText, Qt::white);

    // Created first, so it lies below Panel1 and is uncovered as Panel1 slides away.
    PanelEgg = new QFrame(this);
    PanelEgg->setFrameShape(QFrame::NoFrame);
    PanelEgg->setGeometry(0, 0, 324, 220);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->setPalette(onBlack);
    PanelEgg->hide();
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setObjectName(QStringLiteral("ImageEgg"));
    ImageEgg->setGeometry(2, 3, 324 - 4, 220 - 6);
    ImageEgg->setScaledContents(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    // Centred across the window: (446 - 350) / 2 = 48, the same position ImageEggDblClick later
    // restores.
    Panel1->setGeometry(48, 42, 350, 291);
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(onBlack);

    Image2 = new QLabel(Panel1);
    Image2->setGeometry(2, 3, 350 - 4, 105);
    Image2->setScaledContents(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #5a5a5a; }"));
    // One pixel larger than Image1 on every side, so the border shows around the 32-pixel icon.
    Bevel1->setGeometry(9, 122, 34, 34);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(Panel1);
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(UiFont(16));
    Label2->setPalette(onBlack);

    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(49, 224, 122, 33);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(177, 224, 122, 33);
    BitBtn2->setLayoutDirection(Qt::RightToLeft); // the arrow right of the text
    for (QPushButton *button : {BitBtn1, BitBtn2}) {
        button->setFont(UiFont(16));
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        // Without auto-default, BitBtn2 does not take over the default role when it gets the
        // focus; it stays with BitBtn1.
        button->setAutoDefault(false);
    }
    BitBtn1->setDefault(true);

    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    // The top is 291 - 13 - 6 = 272, which leaves 6 pixels below the 13-pixel line of text.
    Label5->setGeometry(4, 291 - 13 - 6, 342, 13);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setTextFormat(Qt::PlainText);
    Label5->setCursor(Qt::PointingHandCursor);
    QFont link = UiFont(11);
    link.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    link.setUnderline(true);
    Label5->setFont(link);
    QPalette lime = onBlack;
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label5->setPalette(lime);

    PopupMenu1 = new QMenu(this);
    // The actions start without text because the constructor only needs them to exist for its
    // connections; FormCreate names them.
    Credits1 = PopupMenu1->addAction(QString());
    Howtouninstall1 = PopupMenu1->addAction(QString());
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QString());
}

void TAboutBox::FormCreate() {
    // Set ahead of StartRain, so the glyphs are in place before the first timer step.
    m_rain.RainGlyphs = QStringLiteral("kes");
    StartRain();
    setWindowTitle(QStringLiteral("About %1").arg(AppProductName()));
    Image1->setPixmap(
        SvgPixmap(QStringLiteral(":/icons/pellucor.svg"), QSize(32, 32), devicePixelRatioF()));
    Label2->setText(AppProductName() + QLatin1Char(' ') + AppVersion());
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn2->setText(QStringLiteral("Info"));
    Credits1->setText(QStringLiteral("Acknowledgements..."));
    Howtouninstall1->setText(QStringLiteral("How to uninstall..."));
    LicensePrivacyPolicy1->setText(QStringLiteral("License..."));
    Label5->setText(MakerHost());
    Label5->setToolTip(QStringLiteral("http://%1/").arg(MakerHost()));
    HighDPIImageYukle();
    // Moves the picture's panel from its provisional corner to ((446 - 324) / 2, (374 - 220) / 2)
    // = (61, 77). There it lies wholly behind Panel1 until that slides away.
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
}

// Renders the vector pictures for the current pixel ratio. It runs at creation and again on a
// change of screen, and relies on the label sizes that buildPanel has set.
void TAboutBox::HighDPIImageYukle() {
    const qreal ratio = devicePixelRatioF();
    Image2->clear();
    Image2->setPixmap(SvgPixmap(QStringLiteral(":/pictures/kestrix-logo-big-ai-black.svg"),
                                Image2->size(), ratio));
    ImageEgg->clear();
    ImageEgg->setPixmap(SvgPixmap(QStringLiteral(":/pictures/cat.svg"), ImageEgg->size(), ratio));
    BitBtn2->setIcon(
        QIcon(SvgPixmap(QStringLiteral(":/pictures/arrow.svg"), QSize(16, 16), ratio)));
    BitBtn2->setIconSize(QSize(16, 16));
}

void TAboutBox::StartRain() {
    // The frame's size includes the title bar once the window is shown, so it can exceed the
    // client area that paintEvent draws.
    m_rain.StartRain(frameGeometry().size());
    tmTimer->setInterval(50);
    tmTimer->start();
}

void TAboutBox::ResetRain() {
    m_rain.ResetRain(frameGeometry().size());
    update();
}

// finish() has to follow the step, since it collects what the step drew. update() only schedules
// painting, and Qt merges the rectangles into a later paint event.
void TAboutBox::tmTimerTimer() {
    m_rain.RainStep();
    const QList<QRect> dirty = m_canvas.finish();
    for (const QRect &cell : dirty)
        update(cell);
}

void TAboutBox::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, Qt::black); // beyond the image, if the window outgrew it
    // Image and window share their origin, so the exposed rectangle is both source and target.
    painter.drawImage(area.topLeft(), m_canvas.image(), area);
}

void TAboutBox::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    ResetRain();
}

void TAboutBox::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The pictures follow the window to a screen of another DPI.
    if (!m_screenWatched && windowHandle()) {
        // A dialog can be shown more than once; the flag keeps the signal from being connected
        // again. The native window it belongs to does not exist yet in the constructor.
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { HighDPIImageYukle(); });
    }
}

void TAboutBox::BitBtn1Click() {
    close();
}

void TAboutBox::BitBtn2Click() {
    m_buttonMenu.ShowButtonMenu(BitBtn2, PopupMenu1);
}

void TAboutBox::Image1DblClick() {
    // A slide already under way is left to finish.
    if (TimerEgg->isActive())
        return;
    PanelEgg->show();
    PanelEgg->lower();
    TimerEgg->start();
}

// Moves Panel1 5 pixels right per tick until its left edge is past the window's width. From 48 it
// takes 80 ticks to reach 448, the first position beyond 446.
void TAboutBox::TimerEggTimer() {
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (width() < Panel1->x())
        TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick() {
    // The way back is open only after the slide has ended; otherwise the timer would go on pushing
    // the restored panel.
    if (TimerEgg->isActive())
        return;
    PanelEgg->hide();
    // Only x is computed anew, as the slide never changes y.
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

void TAboutBox::Credits1Click() {
    OpenWebPage(QStringLiteral("https://%1/blog/credits-and-acknowledgements/").arg(MakerHost()));
}

void TAboutBox::Howtouninstall1Click() {
    OpenWebPage(
        QStringLiteral("http://%1/blog/how-to-uninstall-kestrix-software/").arg(MakerHost()));
}

void TAboutBox::LicensePrivacyPolicy1Click() {
    // The program's own folder is tried first. For a program in /usr/bin the second try is
    // /usr/share/doc/pellucor/license.txt.
    QString path = QDir(programFolder).filePath(QStringLiteral("license.txt"));
    // An installed program keeps it with its documentation, as the system's packages do.
    if (!QFileInfo(path).isFile())
        path = QDir(programFolder).filePath(QStringLiteral("../share/doc/pellucor/license.txt"));
    if (QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path)); // the desktop's text viewer
    else
        ShowMessage(this, QMessageBox::Critical, QStringLiteral("License"),
                    QStringLiteral("File not found!"));
}

void TAboutBox::Label5Click() {
    OpenWebPage(QStringLiteral("http://%1/").arg(MakerHost()));
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event) {
    // Qt reports the second press of a double-click as this event instead of MouseButtonPress, so
    // it does not start a drag.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Image1) {
            Image1DblClick();
            return true;
        }
        if (watched == ImageEgg) {
            ImageEggDblClick();
            return true;
        }
    }
    if (watched == Label5) {
        // The link takes its own presses: it neither drags the window nor hands them on.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The label keeps receiving the mouse while the button is held, even outside its area.
            // Checking the position lets the user cancel by moving off the link before letting go.
            if (mouse->button() == Qt::LeftButton &&
                Label5->rect().contains(mouse->position().toPoint()))
                Label5Click();
            return true;
        }
        return false;
    }
    if (auto *control = qobject_cast<QWidget *>(watched))
        return dragEvent(control, event);
    return false;
}

// Moves the window with the pointer, keeping the last pointer position in dx and dy. True means
// the event is used up; false lets the widget handle it as usual.
bool TAboutBox::dragEvent(QWidget *control, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            return false;
        dragging = true;
        // Screen coordinates are needed because the window moves under the pointer, which would
        // shift positions relative to the control.
        const QPoint p = control->mapToGlobal(mouse->position().toPoint());
        dx = p.x();
        dy = p.y();
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint p = control->mapToGlobal(mouse->position().toPoint());
        // Adds the pointer's movement since the last event: from (500, 300) to (507, 296) the
        // window goes 7 right and 4 up. The new position then becomes the reference for the next
        // move.
        move(x() + p.x() - dx, y() + p.y() - dy);
        dx = p.x();
        dy = p.y();
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release of any button ends the drag.
        dragging = false;
        return false;
    default:
        return false;
    }
}

} // namespace pellucor
