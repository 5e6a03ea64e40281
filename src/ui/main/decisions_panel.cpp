/*
 * Shows a crawl's tally of decisions as a table that can grow while another thread fills it. The
 * crawl writes into the model's DecisionTally under a shared lock; the model reports just the
 * first m_count rows, and refresh() raises that number and announces the new rows to the views.
 * Between model and table sits a filter that asks the model whether a row fits the chosen decision
 * and text. The panel builds the widgets, feeds their changes to the filter, and has startRun()
 * empty everything before a run.
 */
#include "ui/main/decisions_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pellucor {

// Keeps a reference to the lock, so the mutex must outlive the model.
DecisionsModel::DecisionsModel(QRecursiveMutex &lock, QObject *parent)
    : QAbstractTableModel(parent), m_lock(lock) {}

int DecisionsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

int DecisionsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant DecisionsModel::data(const QModelIndex &index, int role) const {
    // The bound is m_count, not the tally's size: rows the crawl has added since the last
    // refresh() do not exist for the views yet.
    if (!index.isValid() || index.row() >= m_count)
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == OffersColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Held until the return value is built, because row refers into the tally, which the crawl may
    // be extending on its own thread.
    QMutexLocker lock(&m_lock);
    const CrawlDecision &row = m_tally.at(index.row());
    switch (index.column()) {
    case DecisionColumn:
        return DecisionName(row);
    case OffersColumn:
        return m_tally.offers(index.row());
    case DetailColumn:
        return row.detail;
    case FoundColumn:
        return row.found;
    case ResolvedColumn:
        return row.resolved;
    case PageColumn:
        return row.page;
    default:
        return {};
    }
}

QVariant DecisionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the order of the Column enum; a column added or moved there needs the same
    // change here, since section indexes this array directly.
    static const char *const kTitles[] = {"Decision",      "Offers",        "Detail",
                                          "Link as found", "Resolved link", "First page"};
    return section >= 0 && section < Columns ? QString::fromLatin1(kTitles[section]) : QVariant();
}

// Takes the size under the lock and lets go before telling the views, so the crawl is not held up
// while they and the filter react. Rows are only ever appended here; clear() is the way to shrink.
void DecisionsModel::refresh() {
    qsizetype size = 0;
    {
        QMutexLocker lock(&m_lock);
        size = m_tally.size();
    }
    if (size <= m_count)
        return;
    // The last row is inclusive: with 40 rows shown and 43 in the tally, rows 40 to 42 are
    // inserted.
    beginInsertRows({}, int(m_count), int(size - 1));
    m_count = size;
    endInsertRows();
}

// The tally is emptied between the begin and end of the reset, so views drop their old indexes
// before they ask for rows again.
void DecisionsModel::clear() {
    beginResetModel();
    {
        QMutexLocker lock(&m_lock);
        m_tally.clear();
    }
    m_count = 0;
    endResetModel();
}

// Both conditions must hold. The decision is compared whole and with letter case, the text as a
// part of any field. row must be a valid tally row; it is not checked here.
bool DecisionsModel::matches(int row, const QString &decision, const QString &text) const {
    QMutexLocker lock(&m_lock);
    const CrawlDecision &entry = m_tally.at(row);
    if (!decision.isEmpty() && DecisionName(entry) != decision)
        return false;
    if (text.isEmpty())
        return true;
    for (const QString *field : {&entry.detail, &entry.found, &entry.resolved, &entry.page}) {
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    }
    // The decision's name is searched as well, so typing part of it finds rows even with no
    // decision chosen. The number of offers is not searched.
    return DecisionName(entry).contains(text, Qt::CaseInsensitive);
}

// Text and count are read under one lock, so they belong to the same moment of the crawl.
QString DecisionsModel::line(int row) const {
    QMutexLocker lock(&m_lock);
    return DecisionTallyLine(m_tally.at(row), m_tally.offers(row));
}

// invalidateFilter() makes the proxy ask filterAcceptsRow() again; without it the table would keep
// the rows of the previous choice.
void DecisionsFilter::setDecision(const QString &name) {
    m_decision = name;
    invalidateFilter();
}

void DecisionsFilter::setText(const QString &text) {
    m_text = text;
    invalidateFilter();
}

bool DecisionsFilter::filterAcceptsRow(int row, const QModelIndex &parent) const {
    if (parent.isValid())
        return false;
    // The cast is unchecked: this filter works only on a DecisionsModel, which the panel's
    // constructor sets as its source.
    return static_cast<const DecisionsModel *>(sourceModel())->matches(row, m_decision, m_text);
}

DecisionsPanel::DecisionsPanel(QRecursiveMutex &lock, QWidget *parent)
    : QWidget(parent), m_model(new DecisionsModel(lock, this)),
      m_filter(new DecisionsFilter(this)) {
    m_filter->setSourceModel(m_model);

    m_decision = new QComboBox(this);
    m_decision->setObjectName(QStringLiteral("decisionBox"));
    // The item's data is an empty string, which matches() takes as any decision; the visible title
    // is never used for filtering.
    m_decision->addItem(QStringLiteral("All decisions"), QString());
    // Two passes, links first and then files, offer just the pairs that can occur: eight entries
    // for links and four for files, after "All decisions".
    for (const bool file : {false, true}) {
        for (DecisionKind kind :
             {DecisionKind::Admitted, DecisionKind::IgnoredExtension, DecisionKind::PseudoScheme,
              DecisionKind::Duplicate, DecisionKind::IgnoreMask, DecisionKind::OutOfScope,
              DecisionKind::Stopped, DecisionKind::FileAlreadyListed, DecisionKind::NotHttp,
              DecisionKind::Robots}) {
            // A sample decision is filled in so that DecisionName() supplies the same wording the
            // rows show. matches() compares these names, so they must come from one place.
            CrawlDecision sample;
            sample.file = file;
            sample.kind = kind;
            // The rules that can decide about a link, and those that can about a file.
            const bool fileRule =
                kind == DecisionKind::Admitted || kind == DecisionKind::IgnoreMask ||
                kind == DecisionKind::FileAlreadyListed || kind == DecisionKind::NotHttp;
            const bool linkRule =
                kind != DecisionKind::FileAlreadyListed && kind != DecisionKind::NotHttp;
            if (file ? fileRule : linkRule)
                m_decision->addItem(DecisionName(sample), DecisionName(sample));
        }
    }
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("decisionText"));
    m_text->setPlaceholderText(QStringLiteral("Filter by text"));
    m_text->setClearButtonEnabled(true);
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    m_note = new QLabel(QStringLiteral("Decisions are recorded while this list is shown: "
                                       "press Start to record them."),
                        this);
    m_note->setWordWrap(true);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("DecisionsView"));
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    // Rows are never measured one by one: a list of 100,000 offers opens at once.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(DecisionsModel::DecisionColumn, 140);
    // Wide enough for seven digits in the current font, plus some room for the cell's margins.
    m_view->setColumnWidth(DecisionsModel::OffersColumn,
                           m_view->fontMetrics().horizontalAdvance(QStringLiteral("9999999")) + 12);
    m_view->setColumnWidth(DecisionsModel::DetailColumn, 160);
    m_view->setColumnWidth(DecisionsModel::FoundColumn, 200);
    m_view->setColumnWidth(DecisionsModel::ResolvedColumn, 240);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_decision);
    bar->addWidget(m_text, 1);
    bar->addWidget(m_export);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_note);
    layout->addWidget(m_view, 1);

    // Connected after the box is filled, as adding the first item already changes the current
    // index and would set off the filter for nothing.
    connect(m_decision, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setDecision(m_decision->currentData().toString()); });
    connect(m_text, &QLineEdit::textChanged, m_filter, &DecisionsFilter::setText);
    connect(m_export, &QPushButton::clicked, this, &DecisionsPanel::exportRequested);
}

void DecisionsPanel::refresh() {
    m_model->refresh();
    // The number of offers of rows already shown grows too: redrawn a few times a second (only
    // the visible rows are asked).
    if (!m_countsShown.isValid() || m_countsShown.hasExpired(250)) {
        m_countsShown.start();
        // Repainting is enough for new counts. A dataChanged signal would also have the filter
        // examine the rows again.
        m_view->viewport()->update();
    }
}

void DecisionsPanel::startRun(bool recording) {
    m_model->clear();
    m_countsShown.invalidate();
    m_note->setVisible(!recording);
}

// Walks the filter's rows, so the result has the order and selection of the table. Each row is
// mapped back first, because line() takes tally rows: row 0 here may be row 7 there.
QStringList DecisionsPanel::visibleLines() const {
    QStringList lines;
    lines.reserve(m_filter->rowCount());
    for (int row = 0; row < m_filter->rowCount(); ++row)
        lines.append(m_model->line(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    return lines;
}

void DecisionsPanel::showText(const QString &text) {
    // Back to "All decisions" first, or a decision chosen earlier could hide rows that hold the
    // text. Both calls reach the filter through the widgets' signals.
    m_decision->setCurrentIndex(0);
    m_text->setText(text);
}

} // namespace pellucor
