#pragma once

#include "core/crawler/file_list.h"

#include <QAbstractListModel>

namespace pellucor {

// The File List box: a checkable view over FileList. The crawl appends to the list and then
// tells the model how long it is; the list commands change it through the model.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(FileList &files, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows appended to the list behind the model's back become visible.
    void syncAppended(qsizetype count);
    void clear();
    // Removes the given rows (in any order).
    void removeRowsAt(QList<int> rows);
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    void invertAll();

private:
    FileList &m_files;
    qsizetype m_count = 0;
};

} // namespace pellucor
