#pragma once

#include "core/crawler/crawl_decision.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace pellucor {

// The decisions of the last crawl that recorded them, one row per offer, in offer order.
class DecisionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DecisionColumn, DetailColumn, FoundColumn, ResolvedColumn, PageColumn, Columns };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(const QList<CrawlDecision> &decisions);
    void clear();
    const CrawlDecision &at(int row) const { return m_rows.at(row); }

private:
    QList<CrawlDecision> m_rows;
    QList<QString> m_names; // each row's decision name, made once
};

// Rows of one decision (empty: all) whose fields contain a text, ignoring letter case.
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
    explicit DecisionsPanel(QWidget *parent = nullptr);

    void append(const QList<CrawlDecision> &decisions) { m_model->append(decisions); }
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
};

} // namespace pellucor
