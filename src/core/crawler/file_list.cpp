#include "core/crawler/file_list.h"

namespace pellucor {

bool FileList::contains(const QString &url) const {
    for (const FileEntry &entry : m_entries) {
        if (entry.url == url)
            return true;
    }
    return false;
}

QStringList FileList::urls() const {
    QStringList list;
    list.reserve(m_entries.size());
    for (const FileEntry &entry : m_entries)
        list.append(entry.url);
    return list;
}

} // namespace pellucor
