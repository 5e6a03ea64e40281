#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace pellucor {

struct FileEntry {
    QString url;
    bool checked = true;
    QString page; // the page it was found on (shares the URL List's text); empty: not known
};

// The File List: file addresses found by the crawl, each with a check mark, unique by exact
// comparison. Touched only on the main thread (or by whoever stands in for it).
class FileList {
public:
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const FileEntry &at(qsizetype i) const { return m_entries.at(i); }
    const QString &url(qsizetype i) const { return m_entries.at(i).url; }
    bool isChecked(qsizetype i) const { return m_entries.at(i).checked; }
    void setChecked(qsizetype i, bool checked);
    qsizetype checkedCount() const { return m_checked; } // entries with their check mark
    bool contains(const QString &url) const;
    void append(const QString &url, bool checked = true, const QString &page = QString());
    const QString &page(qsizetype i) const { return m_entries.at(i).page; }
    void removeAt(qsizetype i);
    // Removes the entries at the given positions (ascending, no repeats) in one pass.
    void removeAll(const QList<qsizetype> &ascending);
    // Puts the entries in the order order gives: entry k becomes the old entry order[k].
    void reorder(const QList<qsizetype> &order);
    void clear();
    QStringList urls() const;
    // How many entries were ever removed: a crawl may rely on what it added staying listed
    // only while this stays the same.
    quint64 removals() const { return m_removals; }
    // How many changes other than appends (check marks, removals, reordering, clearing) the
    // list has seen: while this stays the same, the list only grew at its end.
    quint64 edits() const { return m_edits; }

private:
    QList<FileEntry> m_entries;
    // How many entries hold each address, for membership tests in constant time. A count,
    // not a set: a list read from a file may hold an address twice.
    QHash<QString, int> m_index;
    quint64 m_removals = 0;
    quint64 m_edits = 0;
    qsizetype m_checked = 0;
};

} // namespace pellucor
