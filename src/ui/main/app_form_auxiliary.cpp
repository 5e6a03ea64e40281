// The commands that open the auxiliary windows: the page source viewer, the feedback form and
// the about box.
#include "ui/auxiliary/about_box.h"
#include "ui/auxiliary/feedback_form.h"
#include "ui/auxiliary/source_fetch.h"
#include "ui/auxiliary/source_form.h"
#include "ui/main/app_form.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMutexLocker>

namespace pellucor {

void TAppForm::connectAuxiliaryCommands() {
    connect(ShowSource1, &QAction::triggered, this, &TAppForm::ShowSource1Click);
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);
}

void TAppForm::ShowSource1Click() {
    const QModelIndexList selected = ListView1->selectionModel()->selectedIndexes();
    QString url;
    {
        QMutexLocker lock(&m_listsLock);
        if (selected.isEmpty() || selected.constFirst().row() >= m_state.urlList.size())
            return;
        url = m_state.urlList.at(selected.constFirst().row());
    }
    // The page is fetched on a thread of its own with the options of the last Start, and its
    // window opens when the text has arrived; the windows stay responsive meanwhile.
    auto *fetch = new SourceFetch(url, m_state.crawlOptions, this);
    connect(fetch, &SourceFetch::redirecting, this, [this](const QString &location) {
        setActivity(QStringLiteral("Redirecting %1...").arg(location));
    });
    connect(fetch, &QThread::finished, this, [this, fetch] {
        if (!fetch->failure().isEmpty()) {
            showException(fetch->failure());
        } else {
            auto *window = new TSourceForm(fetch->url(), fetch->text(), this);
            window->show();
        }
        fetch->deleteLater();
    });
    fetch->start();
}

void TAppForm::SendFeedback1Click() {
    auto *form = new TFeedbackForm(this); // destroyed when it closes
    form->exec();
}

void TAppForm::About1Click() {
    auto *box = new TAboutBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->exec();
}

} // namespace pellucor
