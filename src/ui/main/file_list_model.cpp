#include "ui/main/file_list_model.h"

#include "core/text/format_count.h"

#include <algorithm>

namespace pellucor {

FileListModel::FileListModel(FileList &files, QObject *parent)
    : QAbstractTableModel(parent), m_files(files), m_errorIcon(QStringLiteral(":/icons/error.svg")) {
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
    if (!index.isValid() || index.row() >= m_count)
        return {};
    const FileEntry &entry = m_files.at(index.row());
    if (index.column() != UrlColumn) {
        const auto facts = m_facts.constFind(entry.url);
        if (facts == m_facts.constEnd() || (role != Qt::DisplayRole && role != Qt::ToolTipRole &&
                                            role != Qt::TextAlignmentRole))
            return {};
        if (index.column() == SizeColumn) {
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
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
        const auto failure = m_errors.constFind(entry.url);
        if (failure == m_errors.constEnd())
            return role == Qt::ToolTipRole ? QVariant(entry.url) : QVariant();
        return role == Qt::ToolTipRole ? QVariant(*failure) : QVariant(m_errorIcon);
    }
    if (role == Qt::CheckStateRole)
        return entry.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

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

void FileListModel::syncAppended(qsizetype count) {
    if (count <= m_count)
        return;
    beginInsertRows({}, int(m_count), int(count - 1));
    m_count = count;
    endInsertRows();
}

void FileListModel::clear() {
    beginResetModel();
    m_files.clear();
    m_errors.clear();
    m_facts.clear();
    m_count = 0;
    endResetModel();
}

void FileListModel::removeRowsAt(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (row < 0 || row >= m_count)
            continue;
        beginRemoveRows({}, row, row);
        m_errors.remove(m_files.url(row));
        m_files.removeAt(row);
        --m_count;
        endRemoveRows();
    }
}

void FileListModel::setChecked(int row, bool checked) {
    if (row < 0 || row >= m_count || m_files.isChecked(row) == checked)
        return;
    m_files.setChecked(row, checked);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::CheckStateRole});
}

void FileListModel::setAllChecked(bool checked) {
    for (qsizetype row = 0; row < m_count; ++row)
        m_files.setChecked(row, checked);
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1)), {Qt::CheckStateRole});
}

void FileListModel::invertAll() {
    for (qsizetype row = 0; row < m_count; ++row)
        m_files.setChecked(row, !m_files.isChecked(row));
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1)), {Qt::CheckStateRole});
}

void FileListModel::allRowsChanged(const QList<int> &roles) {
    if (m_count > 0)
        emit dataChanged(index(0), index(int(m_count - 1), Columns - 1), roles);
}

void FileListModel::setFacts(const QString &url, const FileFacts &facts) {
    m_facts.insert(url, facts);
    allRowsChanged({Qt::DisplayRole, Qt::ToolTipRole});
}

void FileListModel::setAllFacts(const QHash<QString, FileFacts> &facts) {
    m_facts = facts;
    allRowsChanged({Qt::DisplayRole, Qt::ToolTipRole});
}

void FileListModel::clearFacts() {
    m_facts.clear();
    allRowsChanged({Qt::DisplayRole, Qt::ToolTipRole});
}

FileListModel::CheckedTotal FileListModel::checkedTotal() const {
    CheckedTotal total;
    for (qsizetype row = 0; row < m_count; ++row) {
        if (!m_files.isChecked(row))
            continue;
        const auto facts = m_facts.constFind(m_files.url(row));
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

void FileListModel::sort(int column, Qt::SortOrder order) {
    if (m_count == 0 || column < 0 || column >= Columns)
        return;
    QList<qsizetype> rows(m_count);
    for (qsizetype row = 0; row < m_count; ++row)
        rows[row] = row;
    auto factsOf = [this](qsizetype row) { return m_facts.value(m_files.url(row)); };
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
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), less);
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return less(b, a); });
    beginResetModel();
    m_files.reorder(rows);
    endResetModel();
}

void FileListModel::setError(const QString &url, const QString &error) {
    // Addressed by URL, not by row: entries may be deleted while a download runs.
    if (error.isEmpty()) {
        if (m_errors.remove(url) == 0)
            return;
    } else {
        m_errors.insert(url, error);
    }
    allRowsChanged({Qt::DecorationRole, Qt::ToolTipRole});
}

bool FileListModel::hasError(int row) const {
    return row >= 0 && row < m_count && m_errors.contains(m_files.url(row));
}

void FileListModel::checkFailedOnly() {
    for (qsizetype row = 0; row < m_count; ++row)
        m_files.setChecked(row, m_errors.contains(m_files.url(row)));
    allRowsChanged({Qt::CheckStateRole});
}

} // namespace pellucor
