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

namespace pellucor {

void TAppForm::buildDecisions() {
    Decisions = new DecisionsPanel(this);
    DecisionsDock = new QDockWidget(QStringLiteral("Decisions"), this);
    DecisionsDock->setObjectName(QStringLiteral("DecisionsDock"));
    DecisionsDock->setWidget(Decisions);
    addDockWidget(Qt::BottomDockWidgetArea, DecisionsDock);
    DecisionsDock->hide();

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

void TAppForm::exportDecisions() {
    const QString path = m_fileChooser->exportList(this, m_lastExportPath);
    if (path.isEmpty())
        return;
    m_lastExportPath = path;
    const QStringList lines = Decisions->visibleLines();
    guarded([&] { WriteListFile(path, lines); });
}

} // namespace pellucor
