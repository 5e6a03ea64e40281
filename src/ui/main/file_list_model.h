#pragma once

#include "core/crawler/file_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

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

    // Failure marks of the last download, by address: an error mark and the error text as
    // the tooltip. An empty error removes the mark.
    void setError(const QString &url, const QString &error);
    bool hasError(int row) const;
    // Checks exactly the entries that carry a failure mark.
    void checkFailedOnly();

private:
    FileList &m_files;
    qsizetype m_count = 0;
    QHash<QString, QString> m_errors; // address -> text of its last failure
    QIcon m_errorIcon;
    void allRowsChanged(const QList<int> &roles);
};

} // namespace pellucor
