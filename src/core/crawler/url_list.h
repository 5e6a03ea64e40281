#pragma once

#include <QSet>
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
    bool contains(const QString &url) const { return m_index.contains(url); }
    void append(const QString &url) {
        m_urls.append(url);
        m_index.insert(url);
    }
    void clear() {
        m_urls.clear();
        m_index.clear();
    }
    const QStringList &entries() const { return m_urls; }

private:
    QStringList m_urls;
    QSet<QString> m_index; // the same entries, for membership tests in constant time
};

} // namespace pellucor
