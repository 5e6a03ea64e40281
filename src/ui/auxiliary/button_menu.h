#pragma once

#include <QPointer>

#include <functional>

class QAbstractButton;
class QMenu;

namespace pellucor {

// Opens a drop-down menu under its button. A click on the button while its menu is open first
// closes the menu and then reaches the button; that click must not open the menu again, so a
// request for the same button and menu within 100 ms of the menu closing is dropped once.
//
// The press of that click is handed on to the button the moment the menu closes, but the click
// itself comes with the release, often more than 100 ms later. So a click is timed from its
// press when the button reports one (notePress), else from the request.
class ButtonMenu {
public:
    static constexpr qint64 kReopenGuardMs = 100;

    // Milliseconds on a clock that never goes back; tests put in their own.
    std::function<qint64()> clock;

    ButtonMenu();
    // Call when the button is pressed down.
    void notePress(QAbstractButton *button);
    // Returns when the menu has closed (at once when the request was dropped).
    void ShowButtonMenu(QAbstractButton *button, QMenu *menu);

private:
    QPointer<QAbstractButton> m_button;
    QPointer<QMenu> m_menu;
    qint64 m_closedAt = 0;
    QPointer<QAbstractButton> m_pressed; // the button of the press not yet followed by a request
    qint64 m_pressedAt = 0;
};

} // namespace pellucor
