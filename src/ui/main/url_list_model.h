#pragma once

#include "core/crawler/url_list.h"

#include <QAbstractListModel>
#include <QRecursiveMutex>

namespace pellucor {

// The URL List as a virtual view: it holds no items, only a row count that the window sets from
// the list's length, and row k shows UrlList entry k when it is drawn. The crawl appends on its
// own thread while holding lock; the view reads under the same lock.
class UrlListModel : public QAbstractListModel {
    Q_OBJECT
public:
    UrlListModel(const UrlList &urls, QRecursiveMutex &lock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The view's item count: rows appear up to count (the list already holds them).
    void setItemCount(qsizetype count);

private:
    const UrlList &m_urls;
    QRecursiveMutex &m_lock;
    qsizetype m_count = 0;
};

} // namespace pellucor
