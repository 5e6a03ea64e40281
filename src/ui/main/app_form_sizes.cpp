// Check Sizes: what the servers say of the checked files (size and type) before downloading,
// shown in the File List's Size and Type columns and as a total in the status bar.
#include "core/journal/crawl_recorder.h"
#include "core/net/request_options.h"
#include "core/probe/file_probe.h"
#include "core/text/format_count.h"
#include "ui/main/app_form.h"
#include "ui/main/event_hook.h"
#include "ui/main/file_list_model.h"
#include "ui/main/spin_edit.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>

namespace pellucor {
namespace {
const QString kCheckSizes = QStringLiteral("Check Sizes");
const QString kStopChecking = QStringLiteral("Stop Checking Sizes");
} // namespace

void TAppForm::buildSizeChecks() {
    CheckSizes1 = new QAction(kCheckSizes, this);
    CheckListBox1->addAction(CheckSizes1);
    connect(CheckSizes1, &QAction::triggered, this, &TAppForm::CheckSizes1Click);

    QHeaderView *header = CheckListBox1->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(FileListModel::UrlColumn, QHeaderView::Stretch);
    // Widths from the list's width, never from the contents: fitting a column to its contents
    // would measure every row again at each append, which a crawl adding thousands of files
    // cannot afford. The addresses keep at least half; a longer type or error is cut short in
    // the middle and shown whole as the tooltip.
    header->setSectionResizeMode(FileListModel::SizeColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(FileListModel::TypeColumn, QHeaderView::Interactive);
    CheckListBox1->setTextElideMode(Qt::ElideMiddle); // host and file name both stay in view
    fitSizeColumns();
    new EventHook(CheckListBox1, [this](QEvent *event) {
        if (event->type() == QEvent::Resize)
            fitSizeColumns();
        return false;
    });
    header->setSectionsClickable(true);
    // Sorting reorders the File List itself, so a download follows it; never during a run.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        if (isRunning())
            return;
        const Qt::SortOrder order = header->isSortIndicatorShown() &&
                                            header->sortIndicatorSection() == column &&
                                            header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, order);
        m_fileModel->sort(column, order);
    });
    m_totalTimer = new QTimer(this);
    m_totalTimer->setSingleShot(true);
    m_totalTimer->setInterval(250);
    connect(m_totalTimer, &QTimer::timeout, this, [this] {
        if (m_sizeChecker)
            showCheckedTotal();
    });

    // The File List shows its addresses alone until sizes have been asked for.
    showSizeColumns(false);
    connect(m_fileModel, &QAbstractItemModel::modelReset, this, [this] {
        if (m_state.fileList.isEmpty())
            showSizeColumns(false);
    });
    connect(m_fileModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(Qt::CheckStateRole) && !m_sizeChecker &&
                    !StatusPanels[2]->property("sizes").isNull())
                    showCheckedTotal();
            });
}

void TAppForm::fitSizeColumns() {
    const QFontMetrics metrics = CheckListBox1->fontMetrics();
    const int width = CheckListBox1->viewport()->width();
    const int size = qMin(qMax(metrics.horizontalAdvance(QStringLiteral("9999.9 MB")),
                               metrics.horizontalAdvance(QStringLiteral("999 bytes"))) +
                              12,
                          width / 4);
    const int type =
        qMin(metrics.horizontalAdvance(QStringLiteral("application/octet-stream")) + 12,
             width / 2 - size);
    QHeaderView *header = CheckListBox1->header();
    header->resizeSection(FileListModel::SizeColumn, qMax(size, 24));
    header->resizeSection(FileListModel::TypeColumn, qMax(type, 24));
}

void TAppForm::showSizeColumns(bool shown) {
    CheckListBox1->setHeaderHidden(!shown);
    CheckListBox1->setColumnHidden(FileListModel::SizeColumn, !shown);
    CheckListBox1->setColumnHidden(FileListModel::TypeColumn, !shown);
}

void TAppForm::showCheckedTotal() {
    const FileListModel::CheckedTotal total = m_fileModel->checkedTotal();
    QString text = QStringLiteral("Checked: %1 in %2 files")
                       .arg(HumanSize(total.bytes), QString::number(total.sized));
    if (total.unknown > 0)
        text += QStringLiteral(", %1 of unknown size").arg(total.unknown);
    if (total.failed > 0)
        text += QStringLiteral(", %1 could not be asked").arg(total.failed);
    StatusPanels[2]->setText(text);
    StatusPanels[2]->setProperty("sizes", true);
}

void TAppForm::CheckSizes1Click() {
    if (m_sizeChecker) {
        m_state.stopRequested.set();
        return;
    }
    if (isRunning())
        return;
    QStringList urls;
    QList<QList<QByteArray>> referers;
    for (qsizetype row = 0; row < m_state.fileList.size(); ++row) {
        if (m_state.fileList.isChecked(row)) {
            urls.append(m_state.fileList.url(row));
            referers.append(RefererHeader(m_state.crawlOptions, m_state.fileList.page(row)));
        }
    }
    if (urls.isEmpty())
        return;

    showSizeColumns(true);
    m_state.stopRequested.clear();
    const HttpOptions options = RequestOptions(m_state.crawlOptions, m_state.stopRequested);
    const int connections = SpinConnections->limitedValue();
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    CheckSizes1->setText(kStopChecking);
    StatusPanels[2]->setText(QStringLiteral("Checking the sizes of %1 files...").arg(urls.size()));

    m_sizeChecker = QThread::create([this, urls, referers, options, connections] {
        ProbeFiles(urls, options, connections, m_state.stopRequested,
                   [this, &urls](qsizetype index, const FileFacts &facts) {
                       QMetaObject::invokeMethod(
                           this,
                           [this, url = urls.at(index), facts] {
                               m_fileModel->setFacts(url, facts);
                               if (m_recorder) {
                                   QMutexLocker lock(&m_listsLock);
                                   m_recorder->noteFacts(url, facts);
                               }
                               // The total walks the whole list: a few times a second is
                               // enough while answers arrive, and the end shows the last.
                               if (!m_totalTimer->isActive())
                                   m_totalTimer->start();
                           },
                           Qt::QueuedConnection);
                   },
                   referers);
    });
    QThread *checker = m_sizeChecker;
    m_workers.append(checker);
    connect(checker, &QThread::finished, this, [this, checker] {
        m_workers.removeOne(checker);
        checker->deleteLater();
        m_sizeChecker = nullptr;
        m_totalTimer->stop();
        CheckSizes1->setText(kCheckSizes);
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(!m_state.fileList.isEmpty());
        showCheckedTotal();
        finishPendingClose();
    });
    checker->start();
}

} // namespace pellucor
