// The Decisions list of the main window: why every link and file candidate of the last crawl
// that recorded them was taken or left.
#include "core/error.h"
#include "core/text/list_file.h"
#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/file_chooser.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QScreen>

namespace pellucor {

void TAppForm::buildDecisions() {
    Decisions = new DecisionsPanel(m_listsLock, this);
    DecisionsDock = new QDockWidget(QStringLiteral("Decisions"), this);
    DecisionsDock->setObjectName(QStringLiteral("DecisionsDock"));
    DecisionsDock->setWidget(Decisions);
    addDockWidget(Qt::BottomDockWidgetArea, DecisionsDock);
    DecisionsDock->hide();
    // Docked under the lists it would leave them a few rows: it opens as a window of its own
    // beside the main window (and can still be docked).
    DecisionsDock->setFloating(true);
    connect(DecisionsDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && DecisionsDock->isFloating() && !m_decisionsPlaced) {
            m_decisionsPlaced = true;
            placeDecisions();
        }
    });

    ViewDecisions1 = DecisionsDock->toggleViewAction();
    ViewDecisions1->setText(QStringLiteral("Decisions"));
    ViewDecisions1->setToolTip(QStringLiteral("Why every link and file was taken or left"));
    QMenu *view = new QMenu(QStringLiteral("&View"), this);
    view->addAction(ViewDecisions1);
    // Between Settings and Help.
    const QList<QAction *> menus = menuBar()->actions();
    menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.constLast(), view);

    WhyLeftOut1 = new QAction(QStringLiteral("Why was a link left out?"), this);
    ListView1->addAction(WhyLeftOut1);
    connect(WhyLeftOut1, &QAction::triggered, this, [this] {
        DecisionsDock->show();
        DecisionsDock->raise();
        Decisions->textBox()->setFocus();
        Decisions->textBox()->selectAll();
    });
    connect(Decisions, &DecisionsPanel::exportRequested, this, &TAppForm::exportDecisions);
}

void TAppForm::placeDecisions() {
    const QRect window = frameGeometry();
    const QScreen *screen = this->screen();
    if (!screen) {
        DecisionsDock->resize(qMax(640, window.width()), 360);
        return;
    }
    // Beside the window where the screen leaves room (right, else left), else below it, else
    // over the window's lower right.
    const QRect area = screen->availableGeometry();
    const int wanted = qMax(640, window.width());
    const int minimumWidth = 480;
    const int minimumHeight = 240;
    const int right = area.right() - window.right();
    const int left = window.left() - area.left();
    const int below = area.bottom() - window.bottom();
    const int height = qMin(window.height(), area.height());
    QRect place;
    if (right >= minimumWidth)
        place = QRect(window.right() + 1, window.top(), qMin(wanted, right), height);
    else if (left >= minimumWidth)
        place = QRect(window.left() - qMin(wanted, left), window.top(), qMin(wanted, left), height);
    else if (below >= minimumHeight)
        place = QRect(window.left(), window.bottom() + 1, wanted, qMin(360, below));
    else
        place = QRect(area.right() + 1 - qMin(wanted, area.width()),
                      area.bottom() + 1 - qMin(360, area.height()), qMin(wanted, area.width()),
                      qMin(360, area.height()));
    DecisionsDock->setGeometry(place.intersected(area));
}

void TAppForm::exportDecisions() {
    const QString path = m_fileChooser->exportList(this, m_lastExportPath);
    if (path.isEmpty())
        return;
    m_lastExportPath = path;
    const QStringList lines = Decisions->visibleLines();
    guarded([&] { WriteListFile(path, lines); });
}

} // namespace pellucor
