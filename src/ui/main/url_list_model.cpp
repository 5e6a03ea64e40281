/*
 * Serves rows from a shared list, using a separately kept row count that changes only in
 * setItemCount().
 */
#include "ui/main/url_list_model.h"

#include <QMutexLocker>

namespace pellucor {

UrlListModel::UrlListModel(const UrlList &urls, QRecursiveMutex &lock, QObject *parent)
    : QAbstractListModel(parent), m_urls(urls), m_lock(lock) {}

int UrlListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

QVariant UrlListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_count)
        return {};
    QMutexLocker lock(&m_lock);
    // Checked again under the lock, since the list may be shorter than the count last set.
    return index.row() < m_urls.size() ? QVariant(m_urls.at(index.row())) : QVariant();
}

void UrlListModel::setItemCount(qsizetype count) {
    if (count > m_count) {
        // The last row is inclusive: going from 3 to 5 inserts rows 3 to 4.
        beginInsertRows({}, int(m_count), int(count - 1));
        m_count = count;
        endInsertRows();
    } else if (count < m_count) {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
}

} // namespace pellucor
