#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace pellucor {

// How the user left the main window: kept per user between starts, apart from settings.ini
// (whose keys are fixed), in configBase/company/product/window-state.conf.
struct WindowLayout {
    QRect geometry; // the window's normal (not maximized) geometry; null if none
    bool maximized = false;
    int optionRowsHeight = -1;  // height of the option rows above the lists; -1: not set
    double fileListShare = 0.5; // the File List group's part of the lists' width
};

QString WindowStatePath(const QString &configBase);
// A missing or unreadable file gives the built-in layout.
WindowLayout LoadWindowLayout(const QString &path);
void SaveWindowLayout(const QString &path, const WindowLayout &layout);

// Where a window saved at saved goes on the screens there are now: unchanged while enough of
// it lies on one of them to grab it; else its size (cut to fit) centred on the first screen.
QRect PlaceOnScreens(const QRect &saved, const QList<QRect> &screens);

} // namespace pellucor
