/*
 * Draws a picture and a caption as one clickable panel whose colours and frame show its selected
 * state. A press just emits a signal; whoever receives it decides whether to call setSelected.
 */
#include "ui/auxiliary/mood_panel.h"

#include "ui/auxiliary/svg_pixmap.h"
#include "ui/main/ui_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace pellucor {

MoodPanel::MoodPanel(const QString &text, const QString &picture, QWidget *parent)
    : QFrame(parent), m_basePalette(palette()) {
    setCursor(Qt::PointingHandCursor);
    // Without this the panel would not paint the Window colour that setSelected changes.
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    m_image = new QLabel(this);
    m_image->setFixedSize(32, 32);
    m_image->setPixmap(SvgPixmap(picture, QSize(32, 32), devicePixelRatioF()));
    // Presses on the picture reach the panel.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text = new QLabel(text, this);
    m_text->setFont(UiFont(16));
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_image);
    layout->addWidget(m_text, 1);
    // Applies the unselected look, and has to come after m_text is created because setSelected
    // uses it.
    setSelected(false);
}

void MoodPanel::setSelected(bool selected) {
    m_selected = selected;
    // Starts from the palette saved at construction, not the current one, so switching back
    // restores the original colours.
    QPalette colours = m_basePalette;
    colours.setColor(QPalette::Window,
                     m_basePalette.color(selected ? QPalette::Highlight : QPalette::Button));
    colours.setColor(QPalette::WindowText, m_basePalette.color(selected ? QPalette::HighlightedText
                                                                        : QPalette::WindowText));
    setPalette(colours);
    m_text->setPalette(colours);
    setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
}

void MoodPanel::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        emit leftPressed();
    QFrame::mousePressEvent(event);
}

} // namespace pellucor
