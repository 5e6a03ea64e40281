#include "ui/main/file_list_model.h"

#include <algorithm>

namespace pellucor {

FileListModel::FileListModel(FileList &files, QObject *parent)
    : QAbstractListModel(parent), m_files(files), m_errorIcon(QStringLiteral(":/icons/error.svg")) {
}

int FileListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_count)
        return {};
    const FileEntry &entry = m_files.at(index.row());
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
        emit dataChanged(index(0), index(int(m_count - 1)), roles);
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
