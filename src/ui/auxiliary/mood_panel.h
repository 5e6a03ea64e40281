#pragma once

#include <QFrame>

class QLabel;

namespace pellucor {

// One of the feedback form's two mood buttons: a picture and a text on a panel that shows
// whether it is selected (highlight colours, lowered) or not (button face, raised).
class MoodPanel : public QFrame {
    Q_OBJECT
public:
    MoodPanel(const QString &text, const QString &picture, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QLabel *image() const { return m_image; }

signals:
    // A press of the left mouse button on the panel or its picture.
    void leftPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPalette m_basePalette; // the colours of the window the panel sits on
    QLabel *m_image = nullptr;
    QLabel *m_text = nullptr;
    bool m_selected = false;
};

} // namespace pellucor
