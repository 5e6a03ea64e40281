/*
 * Keeps entries in list order beside a hash that counts how many entries hold each address, so
 * membership tests need not walk the list. Appending raises an address's count. Removal lowers it
 * and drops the key at zero, or counts the remaining entries afresh, because contains asks only
 * whether the key exists.
 */
#include "core/crawler/file_list.h"

namespace pellucor {

bool FileList::contains(const QString &url) const {
    return m_index.contains(url);
}

void FileList::setChecked(qsizetype i, bool checked) {
    bool &mark = m_entries[i].checked;
    // Adds 1, 0 or -1, so the old mark must be read before it is overwritten.
    m_checked += qsizetype(checked) - qsizetype(mark);
    mark = checked;
    ++m_edits;
}

void FileList::append(const QString &url, bool checked, const QString &page) {
    m_entries.append({url, checked, page});
    ++m_index[url];
    m_checked += checked ? 1 : 0;
}

void FileList::removeAt(qsizetype i) {
    // Done while the entry still exists, as it supplies the address; a count of 2 falls to 1 and
    // the key stays.
    const auto found = m_index.find(m_entries.at(i).url);
    if (found != m_index.end() && --found.value() == 0)
        m_index.erase(found);
    m_checked -= m_entries.at(i).checked ? 1 : 0;
    m_entries.removeAt(i);
    ++m_removals;
    ++m_edits;
}

void FileList::removeAll(const QList<qsizetype> &ascending) {
    if (ascending.isEmpty() || ascending.constFirst() < 0 ||
        ascending.constFirst() >= m_entries.size())
        return;
    // Most of the list going: the index is made again from what stays, which is cheaper than
    // taking each address out of it.
    const bool reindex = ascending.size() * 2 > m_entries.size();
    // Entries before the first removed position stay put. Removing 1 and 3 of five moves entry 2
    // to 1 and entry 4 to 2, leaving kept at 3.
    qsizetype kept = ascending.constFirst();
    qsizetype next = 0; // the next position to remove, in ascending
    for (qsizetype i = kept; i < m_entries.size(); ++i) {
        if (next < ascending.size() && ascending.at(next) == i) {
            ++next;
            if (reindex)
                continue;
            const auto found = m_index.find(m_entries.at(i).url);
            if (found != m_index.end() && --found.value() == 0)
                m_index.erase(found);
            continue;
        }
        m_entries[kept++] = std::move(m_entries[i]);
    }
    m_removals += quint64(m_entries.size() - kept);
    m_entries.resize(kept);
    if (reindex) {
        m_index.clear();
        for (const FileEntry &entry : std::as_const(m_entries))
            ++m_index[entry.url];
    }
}

// The index and the check count are left as they are, so order must name every position exactly
// once.
void FileList::reorder(const QList<qsizetype> &order) {
    QList<FileEntry> entries;
    entries.reserve(order.size());
    for (const qsizetype i : order)
        entries.append(m_entries.at(i));
    m_entries = std::move(entries);
    ++m_edits;
}

void FileList::clear() {
    m_entries.clear();
    m_index.clear();
    m_checked = 0;
    ++m_edits;
}

QStringList FileList::urls() const {
    QStringList list;
    list.reserve(m_entries.size());
    for (const FileEntry &entry : m_entries)
        list.append(entry.url);
    return list;
}

} // namespace pellucor
