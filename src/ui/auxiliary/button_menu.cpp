/*
 * Pops a menu up under a button and swallows the click that merely dismissed it, by comparing the
 * time of that click with the moment the menu last closed.
 */
#include "ui/auxiliary/button_menu.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMenu>

namespace pellucor {

ButtonMenu::ButtonMenu()
    : clock([] {
          static QElapsedTimer monotonic = [] {
              QElapsedTimer timer;
              timer.start();
              return timer;
          }();
          return monotonic.elapsed();
      }) {}

void ButtonMenu::notePress(QAbstractButton *button) {
    m_pressed = button;
    m_pressedAt = clock();
}

void ButtonMenu::ShowButtonMenu(QAbstractButton *button, QMenu *menu) {
    if (!button || !menu)
        return;
    // Menu closed at 1000, press noted at 1005, release at 1300: the difference is 5 ms, not 300,
    // so the request is dropped.
    const qint64 clickedAt = m_pressed == button ? m_pressedAt : clock();
    m_pressed = nullptr;
    if (m_button == button && m_menu == menu && clickedAt - m_closedAt < kReopenGuardMs) {
        // Forgetting the pair lets the next click open the menu, however soon it comes.
        m_button = nullptr;
        m_menu = nullptr;
        return;
    }
    const QPointer<QAbstractButton> guardButton(button);
    const QPointer<QMenu> guardMenu(menu);
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    m_closedAt = clock();
    m_button = guardButton;
    m_menu = guardMenu;
}

} // namespace pellucor
