/*
 * Presents a shared FileList as a checkable table with size and type columns. The entries live in
 * the list and are read and changed under a lock; m_count is the number of rows the views know of,
 * raised by syncAppended() after entries were added elsewhere. Facts and download errors are kept
 * beside the list, keyed by URL, so they stay with their entry when rows are removed or sorted.
 * Changes that come in quick succession are gathered by a short timer into one signal, while
 * changes the user makes are announced at once.
 */
#include "ui/main/file_list_model.h"

#include "core/text/format_count.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

namespace pellucor {
namespace {

// More separate runs of selected rows than this are removed with one reset: each ranged
// removal moves the rest of the list.
constexpr qsizetype kMostRangedRemovals = 32;

} // namespace

FileListModel::FileListModel(FileList &files, QRecursiveMutex &lock, QObject *parent)
    : QAbstractTableModel(parent), m_files(files), m_lock(lock),
      m_errorIcon(QStringLiteral(":/icons/error.svg")), m_changeTimer(new QTimer(this)) {
    m_changeTimer->setSingleShot(true);
    m_changeTimer->setInterval(50);
    connect(m_changeTimer, &QTimer::timeout, this, [this] {
        // The gathered roles are taken out before the signal goes out, so a role added by a
        // receiver waits for the next round instead of being lost.
        const QList<int> roles = std::exchange(m_changedRoles, {});
        allRowsChanged(roles);
    });
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex &parent) const {
    return QAbstractTableModel::index(row, column, parent);
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

int FileListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case UrlColumn:
        return QStringLiteral("File");
    case SizeColumn:
        return QStringLiteral("Size");
    case TypeColumn:
        return QStringLiteral("Type");
    default:
        return {};
    }
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    // Entries beyond m_count may already be in the list, but the views have not been told of them.
    if (!index.isValid() || index.row() >= m_count)
        return {};
    QMutexLocker lock(&m_lock);
    const FileEntry &entry = m_files.at(index.row());
    if (index.column() != UrlColumn) {
        // An entry without facts leaves its size and type cells blank.
        const auto facts = m_facts.constFind(entry.url);
        if (facts == m_facts.constEnd() ||
            (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole))
            return {};
        if (index.column() == SizeColumn) {
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            // The tooltip gives the exact number of bytes where the cell shows a rounded size; a
            // negative size means it is not known.
            if (role == Qt::ToolTipRole)
                return facts->size >= 0 ? QVariant(QStringLiteral("%1 bytes").arg(facts->size))
                                        : QVariant();
            return HumanSize(facts->size);
        }
        if (role == Qt::TextAlignmentRole)
            return {};
        // Errors show here, never in message boxes.
        return facts->error.isEmpty() ? facts->type : QStringLiteral("error: ") + facts->error;
    }
    if (role == Qt::DisplayRole)
        return entry.url;
    if (role == Qt::ToolTipRole || role == Qt::DecorationRole) {
        // A failed entry shows the icon, and its tooltip gives the error in place of the URL.
        const auto failure = m_errors.constFind(entry.url);
        if (failure == m_errors.constEnd())
            return role == Qt::ToolTipRole ? QVariant(entry.url) : QVariant();
        return role == Qt::ToolTipRole ? QVariant(*failure) : QVariant(m_errorIcon);
    }
    if (role == Qt::CheckStateRole)
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

// Called by the view when a check box is clicked. Only the check state can be edited; setChecked()
// announces the change.
bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_count)
        return false;
    setChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() != UrlColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// The entries must be in the list already, since views may read the new rows as soon as the
// insertion ends. From 10 known rows to a count of 12, rows 10 and 11 are inserted. A smaller
// count is ignored: removals go through removeRowsAt() or clear().
void FileListModel::syncAppended(qsizetype count) {
    if (count <= m_count)
        return;
    beginInsertRows({}, int(m_count), int(count - 1));
    m_count = count;
    endInsertRows();
}

void FileListModel::clear() {
    beginResetModel();
    // Still held when the reset ends. Views that call data() from there lock it a second time on
    // this thread, which works because the mutex is recursive.
    QMutexLocker lock(&m_lock);
    m_files.clear();
    m_errors.clear();
    m_facts.clear();
    m_count = 0;
    endResetModel();
}

// Accepts rows in any order, with duplicates and out of range. From 7, 3, 4, 4 and -1 remain 3, 4
// and 7, which make the runs 3 to 4 and 7 to 7.
void FileListModel::removeRowsAt(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int row) { return row < 0 || row >= m_count; }),
               rows.end());
    if (rows.isEmpty())
        return;
    // The runs of consecutive rows, first and last of each.
    QList<std::pair<int, int>> runs;
    for (const int row : std::as_const(rows)) {
        if (!runs.isEmpty() && runs.constLast().second + 1 == row)
            runs.last().second = row;
        else
            runs.append({row, row});
    }
    // A reset also when most rows go: a view forgets its rows at once, where a removal has it
    // move the rows that stay.
    if (runs.size() > kMostRangedRemovals || rows.size() * 2 > m_count) {
        beginResetModel();
        {
            QMutexLocker lock(&m_lock);
            for (const int row : std::as_const(rows)) {
                // Errors are dropped before the entries, because the row numbers lead to the right
                // URLs only while the list is unchanged.
                if (!m_errors.isEmpty())
                    m_errors.remove(m_files.url(row));
            }
            m_files.removeAll(QList<qsizetype>(rows.cbegin(), rows.cend()));
        }
        m_count -= rows.size();
        endResetModel();
        return;
    }
    // From the last run back, so the rows of the runs before stay where they are.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        // The views must hear of the removal before the list changes, and m_count must be lowered
        // before endRemoveRows(), as they may ask for the row count then.
        beginRemoveRows({}, run->first, run->second);
        {
            QMutexLocker lock(&m_lock);
            QList<qsizetype> removed;
            removed.reserve(run->second - run->first + 1);
            for (int row = run->first; row <= run->second; ++row) {
                removed.append(row);
                m_errors.remove(m_files.url(row));
            }
            m_files.removeAll(removed);
        }
        m_count -= run->second - run->first + 1;
        endRemoveRows();
    }
}

// A row out of range or already in the wanted state sends no signal. The lock is released before
// the signal so that receivers do not run under it.
void FileListModel::setChecked(int row, bool checked) {
    {
        QMutexLocker lock(&m_lock);
        if (row < 0 || row >= m_count || m_files.isChecked(row) == checked)
            return;
        m_files.setChecked(row, checked);
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

// Sends one signal for the whole span instead of one per row. For rows 9, 2 and 5, with 5 already
// in the wanted state, it covers 2 to 9; rows between that did not change are merely redrawn.
void FileListModel::setCheckedRows(const QList<int> &rows, bool checked) {
    int first = -1;
    int last = -1;
    {
        QMutexLocker lock(&m_lock);
        for (const int row : rows) {
            if (row < 0 || row >= m_count || m_files.isChecked(row) == checked)
                continue;
            m_files.setChecked(row, checked);
            first = first < 0 ? row : std::min(first, row);
            last = std::max(last, row);
        }
    }
    // first stays -1 when nothing changed, and then no signal is sent.
    if (first >= 0)
        emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}

void FileListModel::setAllChecked(bool checked) {
    {
        QMutexLocker lock(&m_lock);
        for (qsizetype row = 0; row < m_count; ++row)
            m_files.setChecked(row, checked);
    }
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1)), {Qt::CheckStateRole});
}

// Reads and writes each state under one lock, so no other holder of it can change an entry in
// between.
void FileListModel::invertAll() {
    {
        QMutexLocker lock(&m_lock);
        for (qsizetype row = 0; row < m_count; ++row)
            m_files.setChecked(row, !m_files.isChecked(row));
    }
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1)), {Qt::CheckStateRole});
}

void FileListModel::allRowsChanged(const QList<int> &roles) {
    // Without rows there is no last index to name, so nothing is sent.
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1), Columns - 1), roles);
}

void FileListModel::allRowsChangedSoon(const QList<int> &roles) {
    for (const int role : roles) {
        if (!m_changedRoles.contains(role))
            m_changedRoles.append(role);
    }
    // A running timer is not restarted: during a steady stream of changes the views still update
    // about every 50 ms, instead of waiting for a pause.
    if (!m_changeTimer->isActive())
        m_changeTimer->start();
}

// The URL need not be in the list. The row is not looked up; the delayed signal covers all rows.
void FileListModel::setFacts(const QString &url, const FileFacts &facts) {
    m_facts.insert(url, facts);
    allRowsChangedSoon({Qt::DisplayRole, Qt::ToolTipRole});
}

void FileListModel::setAllFacts(const QHash<QString, FileFacts> &facts) {
    // Replaces everything known before, so URLs missing from the new facts go blank.
    m_facts = facts;
    allRowsChanged({Qt::DisplayRole, Qt::ToolTipRole});
}

void FileListModel::clearFacts() {
    m_facts.clear();
    allRowsChanged({Qt::DisplayRole, Qt::ToolTipRole});
}

// Puts each checked row in exactly one group. Sizes of 100 and 0, one error without a size and one
// entry without facts give 100 bytes, 2 sized, 1 failed and 1 unknown.
FileListModel::CheckedTotal FileListModel::checkedTotal() const {
    CheckedTotal total;
    QMutexLocker lock(&m_lock);
    for (qsizetype row = 0; row < m_count; ++row) {
        if (!m_files.isChecked(row))
            continue;
        const auto facts = m_facts.constFind(m_files.url(row));
        // A known size counts even if there is an error too, and 0 is a known size.
        if (facts != m_facts.constEnd() && facts->size >= 0) {
            total.bytes += facts->size;
            ++total.sized;
        } else if (facts != m_facts.constEnd() && !facts->error.isEmpty()) {
            ++total.failed;
        } else {
            ++total.unknown;
        }
    }
    return total;
}

// Reorders the list itself, so row numbers mean the same here and in the list. Row numbers are
// sorted first, comparing what they refer to, and the list is then rearranged in one step.
void FileListModel::sort(int column, Qt::SortOrder order) {
    if (m_count == 0 || column < 0 || column >= Columns)
        return;
    QList<qsizetype> rows(m_count);
    for (qsizetype row = 0; row < m_count; ++row)
        rows[row] = row;
    auto factsOf = [this](qsizetype row) {
        // Entries without facts compare as default FileFacts, so they end up next to each other.
        return m_facts.value(m_files.url(row));
    };
    auto less = [&](qsizetype a, qsizetype b) {
        switch (column) {
        case SizeColumn:
            return factsOf(a).size < factsOf(b).size;
        case TypeColumn:
            return factsOf(a).type.compare(factsOf(b).type, Qt::CaseInsensitive) < 0;
        default:
            return m_files.url(a).compare(m_files.url(b), Qt::CaseInsensitive) < 0;
        }
    };
    QMutexLocker lock(&m_lock);
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return less(b, a); });
    // A reset, because nearly any row may move; views lose their selection and current row with
    // it.
    beginResetModel();
    m_files.reorder(rows);
    endResetModel();
}

void FileListModel::setError(const QString &url, const QString &error) {
    // Addressed by URL, not by row: entries may be deleted while a download runs.
    if (error.isEmpty()) {
        // An empty error clears the entry's mark, for example before a new attempt; if there was
        // none, nothing needs redrawing.
        if (m_errors.remove(url) == 0)
            return;
    } else {
        m_errors.insert(url, error);
    }
    allRowsChangedSoon({Qt::DecorationRole, Qt::ToolTipRole});
}

bool FileListModel::hasError(int row) const {
    QMutexLocker lock(&m_lock);
    return row >= 0 && row < m_count && m_errors.contains(m_files.url(row));
}

// Sets every row, not just the failed ones: rows without an error lose their check mark.
void FileListModel::checkFailedOnly() {
    {
        QMutexLocker lock(&m_lock);
        for (qsizetype row = 0; row < m_count; ++row)
            m_files.setChecked(row, m_errors.contains(m_files.url(row)));
    }
    allRowsChanged({Qt::CheckStateRole});
}

} // namespace pellucor
