#pragma once

#include <QPointer>

#include <functional>

class QAbstractButton;
class QMenu;

namespace pellucor {

// Opens a drop-down menu under its button. A click on the button while its menu is open first
// closes the menu and then reaches the button; that click must not open the menu again, so a
// request for the same button and menu within 100 ms of the menu closing is dropped once.
class ButtonMenu {
public:
    static constexpr qint64 kReopenGuardMs = 100;

    // Milliseconds on a clock that never goes back; tests put in their own.
    std::function<qint64()> clock;

    ButtonMenu();
    // Returns when the menu has closed (at once when the request was dropped).
    void ShowButtonMenu(QAbstractButton *button, QMenu *menu);

private:
    QPointer<QAbstractButton> m_button;
    QPointer<QMenu> m_menu;
    qint64 m_closedAt = 0;
};

} // namespace pellucor
