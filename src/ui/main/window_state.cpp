/*
 * Keeps the main window's layout in an INI file and brings a saved rectangle back onto the screens
 * present now. LoadWindowLayout and SaveWindowLayout share the same four Window/ keys, so a key
 * renamed in one must be renamed in the other. Loading does not look at the screens;
 * PlaceOnScreens does that as a separate step.
 */
#include "ui/main/window_state.h"

#include "core/app/app_identity.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace pellucor {
namespace {

// Enough of the title bar to take hold of the window.
constexpr int kGrabWidth = 100;
constexpr int kGrabHeight = 40;

} // namespace

QString WindowStatePath(const QString &configBase) {
    return QDir(configBase)
        .filePath(AppCompanyName() + QLatin1Char('/') + AppProductName() +
                  QStringLiteral("/window-state.conf"));
}

WindowLayout LoadWindowLayout(const QString &path) {
    WindowLayout layout;
    const QSettings file(path, QSettings::IniFormat);
    layout.geometry = file.value(QStringLiteral("Window/Geometry")).toRect();
    layout.maximized = file.value(QStringLiteral("Window/Maximized"), false).toBool();
    layout.optionRowsHeight = file.value(QStringLiteral("Window/OptionRowsHeight"), -1).toInt();
    const double share = file.value(QStringLiteral("Window/FileListShare"), 0.5).toDouble();
    // A hand-edited share outside the splitter's possible range falls back to half.
    if (share > 0.0 && share < 1.0)
        layout.fileListShare = share;
    return layout;
}

void SaveWindowLayout(const QString &path, const WindowLayout &layout) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings file(path, QSettings::IniFormat);
    file.setValue(QStringLiteral("Window/Geometry"), layout.geometry);
    file.setValue(QStringLiteral("Window/Maximized"), layout.maximized);
    file.setValue(QStringLiteral("Window/OptionRowsHeight"), layout.optionRowsHeight);
    file.setValue(QStringLiteral("Window/FileListShare"), layout.fileListShare);
    file.sync(); // a layout that cannot be kept only costs the user a resize
}

QRect PlaceOnScreens(const QRect &saved, const QList<QRect> &screens) {
    // Without screens, or with no geometry saved, the rectangle comes back as it is, so constFirst
    // below has an element to return.
    if (screens.isEmpty() || !saved.isValid())
        return saved;
    // The grip is the window's top-left piece and must lie wholly on one screen. On a 1920 pixel
    // wide screen starting at 0, a window 800 wide saved at x 1800 has a grip ending at 1899 and
    // stays; at x 1900 it would end at 1999, so the window is moved.
    const QRect grip(saved.topLeft(), QSize(qMin(kGrabWidth, saved.width()), kGrabHeight));
    for (const QRect &screen : screens) {
        if (screen.contains(grip))
            return saved;
    }
    const QRect &first = screens.constFirst();
    QRect placed(QPoint(), saved.size().boundedTo(first.size()));
    placed.moveCenter(first.center());
    return placed;
}

} // namespace pellucor
