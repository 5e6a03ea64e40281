#pragma once

#include "core/crawler/url_list.h"

#include <QAbstractListModel>

namespace pellucor {

// The URL List as a virtual view: it holds no items, only a row count that the crawl sets after
// each append, and row k shows UrlList entry k when it is drawn.
class UrlListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit UrlListModel(const UrlList &urls, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The view's item count: rows appear up to count (the list already holds them).
    void setItemCount(qsizetype count);

private:
    const UrlList &m_urls;
    qsizetype m_count = 0;
};

} // namespace pellucor
