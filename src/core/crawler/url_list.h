#pragma once

#include <QString>
#include <QStringList>

namespace pellucor {

// The page addresses admitted in the current crawl, in admission order, unique by exact
// comparison. Appended only while the crawl thread waits, so the crawl may read it freely.
class UrlList {
public:
    qsizetype size() const { return m_urls.size(); }
    bool isEmpty() const { return m_urls.isEmpty(); }
    const QString &at(qsizetype i) const { return m_urls.at(i); }
    bool contains(const QString &url) const { return m_urls.contains(url, Qt::CaseSensitive); }
    void append(const QString &url) { m_urls.append(url); }
    void clear() { m_urls.clear(); }
    const QStringList &entries() const { return m_urls; }

private:
    QStringList m_urls;
};

} // namespace pellucor
