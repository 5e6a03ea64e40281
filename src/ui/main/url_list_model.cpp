#include "ui/main/url_list_model.h"

namespace pellucor {

UrlListModel::UrlListModel(const UrlList &urls, QObject *parent)
    : QAbstractListModel(parent), m_urls(urls) {}

int UrlListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_count);
}

QVariant UrlListModel::data(const QModelIndex &index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_count ||
        index.row() >= m_urls.size())
        return {};
    return m_urls.at(index.row());
}

void UrlListModel::setItemCount(qsizetype count) {
    if (count > m_count) {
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
