#pragma once

#include "core/crawler/decision_tally.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QRecursiveMutex>
#include <QSortFilterProxyModel>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pellucor {

// The decisions of the last crawl that recorded them, one row per distinct decision, in the
// order each first occurred, with its number of offers. The crawl adds to the tally on its own
// thread while holding lock; rows appear as refresh() finds them.
class DecisionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        DecisionColumn,
        OffersColumn,
        DetailColumn,
        FoundColumn,
        ResolvedColumn,
        PageColumn,
        Columns
    };

    DecisionsModel(QRecursiveMutex &lock, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    DecisionTally &tally() { return m_tally; } // under the lock
    // Shows the rows added to the tally since the last call.
    void refresh();
    void clear();
    // The row is of the decision named (empty: any) and one of its texts holds text, ignoring
    // letter case (empty: any).
    bool matches(int row, const QString &decision, const QString &text) const;
    QString line(int row) const;

private:
    QRecursiveMutex &m_lock;
    DecisionTally m_tally;
    qsizetype m_count = 0;
};

// Rows of one decision (empty: all) whose texts contain a text, ignoring letter case.
class DecisionsFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setDecision(const QString &name);
    void setText(const QString &text);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString m_decision;
    QString m_text;
};

// The "Decisions" list: why every link and file candidate of the crawl was taken or left,
// filterable by decision and by text, exportable like the other lists.
class DecisionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit DecisionsPanel(QRecursiveMutex &lock, QWidget *parent = nullptr);

    // Where a crawl records its decisions, under the lock.
    DecisionTally &tally() { return m_model->tally(); }
    // Shows what the crawl recorded since the last call.
    void refresh();
    // Empties the list; recording says whether the run about to start fills it.
    void startRun(bool recording);
    // The lines of the rows shown now, tab-separated, as the command line writes them.
    QStringList visibleLines() const;
    // Shows the rows whose fields hold text.
    void showText(const QString &text);

    QComboBox *decisionBox() const { return m_decision; }
    QLineEdit *textBox() const { return m_text; }
    QPushButton *exportButton() const { return m_export; }
    QTableView *view() const { return m_view; }
    DecisionsFilter *filter() const { return m_filter; }

signals:
    void exportRequested();

private:
    DecisionsModel *m_model;
    DecisionsFilter *m_filter;
    QComboBox *m_decision;
    QLineEdit *m_text;
    QPushButton *m_export;
    QLabel *m_note;
    QTableView *m_view;
    QElapsedTimer m_countsShown; // when the numbers of offers were last redrawn
};

} // namespace pellucor
