#include "ui/update/new_ver.h"

#include "core/net/url_encoding.h"
#include "core/options/maker_site.h"
#include "ui/main/ui_fonts.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

// The pictures live in a static library, whose resources the linker keeps only when asked.
static void InitNewVerResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace pellucor {

qint64 PopupCloseCountdown = 11;

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 68;
constexpr int kScreenMargin = 5;
constexpr int kAnimationMs = 100;

QWidget *BarePanel(QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setAutoFillBackground(false);
    return panel;
}

} // namespace

TNewVer::TNewVer(const QString &productName, const QString &latestVersion,
                 const QString &downloadUrl, QWidget *mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_downloadUrl(downloadUrl), m_mainWindow(mainWindow) {
    InitNewVerResources();
    // A notice, not a window of its own: it takes no focus, adds no task-bar button and does
    // not keep the program running once the main window has closed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(productName);
    setFont(UiFont(11));
    setCursor(Qt::ArrowCursor);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window shrinks to nothing while it folds; its contents must not hold it open.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->addWidget(Panel1);

    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    Image1 = new QLabel(Panel1);
    Image1->setFixedSize(60, 60);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/pellucor.svg")).pixmap(48, 48));
    row->addWidget(Image1, 0, Qt::AlignVCenter);

    Panel2 = BarePanel(Panel1);
    auto *texts = new QVBoxLayout(Panel2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    Label1 = new QLabel(QStringLiteral("UPDATE AVAILABLE"), Panel2);
    Label1->setFont(UiFont(13, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setContentsMargins(3, 3, 3, 3);
    texts->addWidget(Label1);
    Label2 = new QLabel(QStringLiteral("Click to download ") + productName + QLatin1Char(' ') +
                            latestVersion,
                        Panel2);
    QFont link = UiFont(13);
    link.setUnderline(true);
    Label2->setFont(link);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setTextFormat(Qt::PlainText);
    texts->addWidget(Label2, 1);
    row->addWidget(Panel2, 1);

    Panel3 = BarePanel(Panel1);
    Panel3->setFixedWidth(22);
    auto *closeColumn = new QVBoxLayout(Panel3);
    closeColumn->setContentsMargins(0, 0, 0, 0);
    Button1 = new QPushButton(Panel3);
    Button1->setFixedSize(22, 22);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    Button1->setIconSize(QSize(12, 12));
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setToolTip(QStringLiteral("Close"));
    closeColumn->addWidget(Button1);
    closeColumn->addStretch(1);
    row->addWidget(Panel3);

    // The screen's own corner, not its work area: a side task bar does not move the popup.
    QRect screen(0, 0, 1024, 768);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();
    m_fullGeometry = QRect(screen.x() + screen.width() - kClientWidth - kScreenMargin,
                           screen.y() + kScreenMargin, kClientWidth, kClientHeight);
    setGeometry(m_fullGeometry);

    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(Panel1),
                            static_cast<QWidget *>(Image1), static_cast<QWidget *>(Label1), Panel3,
                            Panel2, static_cast<QWidget *>(Label2)})
        widget->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TNewVer::Button1Click);

    m_animation = new QPropertyAnimation(this, "geometry", this);
    m_animation->setDuration(kAnimationMs);

    TimerStart = new QTimer(this);
    TimerStart->setInterval(1);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    TimerClose = new QTimer(this);
    TimerClose->setInterval(1000);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    TimerLink = new QTimer(this);
    TimerLink->setInterval(100);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);
    TimerStart->start();
    TimerClose->start();
    TimerLink->start();
}

QString TNewVer::linkAddress() const {
    return WebAddressToOpen(m_downloadUrl).isValid() ? m_downloadUrl : MakerHomeUrl();
}

QRect TNewVer::collapsedGeometry() const {
    return QRect(m_fullGeometry.center(), QSize(1, 1));
}

void TNewVer::animate(const QRect &from, const QRect &to) {
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    m_animation->start();
}

void TNewVer::TimerStartTimer() {
    TimerStart->stop();
    // Unfolds outward from its centre.
    setGeometry(collapsedGeometry());
    show();
    animate(collapsedGeometry(), m_fullGeometry);
    if (m_mainWindow)
        m_mainWindow->activateWindow();
}

void TNewVer::TimerCloseTimer() {
    --PopupCloseCountdown;
    if (PopupCloseCountdown != 0)
        return;
    TimerClose->stop();
    if (!isVisible()) {
        close();
        return;
    }
    // Folds toward its centre, wherever it has been dragged, then goes, keeping the place and
    // size it had.
    m_fullGeometry = geometry();
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(m_animation, &QPropertyAnimation::finished, this, [this, once] {
        disconnect(*once);
        m_foldedAway = true;
        close();
        setGeometry(m_fullGeometry);
    });
    animate(m_fullGeometry, collapsedGeometry());
}

void TNewVer::showEvent(QShowEvent *event) {
    m_foldedAway = false;
    QWidget::showEvent(event);
}

void TNewVer::moveEvent(QMoveEvent *event) {
    QWidget::moveEvent(event);
    keepFoldedAwayGeometry();
}

void TNewVer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    keepFoldedAwayGeometry();
}

void TNewVer::keepFoldedAwayGeometry() {
    // The window system reports each step of the fold some time after it was asked for, the
    // last ones often after the popup has been hidden, and Qt then gives the hidden popup the
    // size and place of that step. Such a late report is put right at once.
    if (m_foldedAway && !isVisible() && geometry() != m_fullGeometry)
        setGeometry(m_fullGeometry);
}

void TNewVer::TimerLinkTimer() {
    const QPoint cursor = Label2->mapFromGlobal(QCursor::pos());
    const QPalette::ColorRole role =
        Label2->rect().contains(cursor) ? QPalette::Highlight : QPalette::WindowText;
    QPalette colours = Label2->palette();
    colours.setColor(QPalette::WindowText, palette().color(role));
    Label2->setPalette(colours);
}

void TNewVer::Label2Click() {
    // Whatever becomes of the address, the popup has done its work.
    QDesktopServices::openUrl(WebAddressToOpen(linkAddress()));
    close();
}

void TNewVer::Button1Click() {
    close();
}

bool TNewVer::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);

    if (watched == Label2) {
        // The link line is clicked, never dragged.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            m_linkPressed = true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            const bool click =
                m_linkPressed && Label2->rect().contains(mouse->position().toPoint());
            m_linkPressed = false;
            if (click)
                Label2Click();
        }
        return true;
    }
    if (watched == Panel2)
        return true; // neither a drag handle nor a way through to the panel beneath

    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        FormMouseDown(mouse);
        break;
    case QEvent::MouseMove:
        FormMouseMove(mouse);
        break;
    default:
        FormMouseUp();
        break;
    }
    return true;
}

void TNewVer::FormMouseDown(QMouseEvent *event) {
    if (event->button() == Qt::RightButton)
        return;
    dragging = true;
    const QPoint p = event->globalPosition().toPoint();
    dx = p.x();
    dy = p.y();
}

void TNewVer::FormMouseMove(QMouseEvent *event) {
    if (!dragging)
        return;
    const QPoint p = event->globalPosition().toPoint();
    move(x() + p.x() - dx, y() + p.y() - dy);
    dx = p.x();
    dy = p.y();
}

void TNewVer::FormMouseUp() {
    dragging = false;
}

} // namespace pellucor
