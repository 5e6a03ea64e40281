#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;

namespace pellucor {

// Seconds the update popup has left before it folds away. One popup per process, so it is
// never reset.
extern qint64 PopupCloseCountdown;

// The small borderless window that announces a new version: it unfolds in the top-right corner
// of the primary screen, stays on top for about eleven seconds and folds away by itself. Its
// link line opens the download address; it can be closed early or dragged elsewhere. Closing
// only hides it.
class TNewVer : public QWidget {
    Q_OBJECT
public:
    // mainWindow gets the keyboard focus back once the popup is shown.
    TNewVer(const QString &productName, const QString &latestVersion, const QString &downloadUrl,
            QWidget *mainWindow);

    // The address the link line opens: the download address when it is an http or https one
    // (it comes from the service's answer, possibly over plain HTTP), else the maker's home page.
    QString linkAddress() const;

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr; // the application's icon
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr; // "UPDATE AVAILABLE"
    QLabel *Label2 = nullptr; // the link line
    QWidget *Panel3 = nullptr;
    QPushButton *Button1 = nullptr; // close
    QTimer *TimerStart = nullptr;   // unfolds the window
    QTimer *TimerClose = nullptr;   // counts PopupCloseCountdown down
    QTimer *TimerLink = nullptr;    // hover colour of the link line

public slots:
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormMouseDown(QMouseEvent *event);
    void FormMouseMove(QMouseEvent *event);
    void FormMouseUp();
    void animate(const QRect &from, const QRect &to);
    QRect collapsedGeometry() const;
    void keepFoldedAwayGeometry();

    bool dragging = false; // a mouse drag of the window is in progress
    int dx = 0;            // screen position of the cursor at the last drag step
    int dy = 0;
    bool m_linkPressed = false;
    QString m_downloadUrl;
    QPointer<QWidget> m_mainWindow;
    QRect m_fullGeometry;      // the window's place and size while it is unfolded
    bool m_foldedAway = false; // hidden by the countdown's fold, with m_fullGeometry kept
    QPropertyAnimation *m_animation = nullptr;
};

} // namespace pellucor
