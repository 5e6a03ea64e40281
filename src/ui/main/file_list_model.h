#pragma once

#include "core/crawler/file_list.h"
#include "core/probe/file_probe.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QRecursiveMutex>

class QTimer;

namespace pellucor {

// The File List box: a checkable view over FileList. The crawl appends to the list on its own
// thread while holding lock, and the window then tells the model how long it is; the list
// commands change it through the model, under the same lock. Besides the address, Size and Type
// show what Check Sizes learnt of each file. Every command costs time linear in the list: one
// change signal, one ranged removal or one reset, never one per row.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { UrlColumn, SizeColumn, TypeColumn, Columns };

    FileListModel(FileList &files, QRecursiveMutex &lock, QObject *parent = nullptr);

    QModelIndex index(int row, int column = UrlColumn,
                      const QModelIndex &parent = {}) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rows appended to the list behind the model's back become visible.
    void syncAppended(qsizetype count);
    void clear();
    // Removes the given rows (in any order).
    void removeRowsAt(QList<int> rows);
    void setChecked(int row, bool checked);
    // Sets the mark of the given rows (ascending).
    void setCheckedRows(const QList<int> &rows, bool checked);
    void setAllChecked(bool checked);
    void invertAll();

    // Failure marks of the last download, by address: an error mark and the error text as
    // the tooltip. An empty error removes the mark.
    void setError(const QString &url, const QString &error);
    bool hasError(int row) const;
    // Checks exactly the entries that carry a failure mark.
    void checkFailedOnly();

    // What Check Sizes learnt of a file, by address.
    void setFacts(const QString &url, const FileFacts &facts);
    void setAllFacts(const QHash<QString, FileFacts> &facts); // in place of those held
    void clearFacts();
    // The total size of the checked entries whose size is known, how many those are, and how
    // many checked entries have no known size.
    struct CheckedTotal {
        qint64 bytes = 0;
        qsizetype sized = 0;
        qsizetype unknown = 0; // not asked yet, or the server did not say
        qsizetype failed = 0;  // could not be asked
    };
    CheckedTotal checkedTotal() const;
    // Reorders the File List itself, so a download follows the order the user chose; equal
    // entries keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    FileList &m_files;
    QRecursiveMutex &m_lock;
    qsizetype m_count = 0;
    QHash<QString, QString> m_errors;  // address -> text of its last failure
    QHash<QString, FileFacts> m_facts; // address -> what Check Sizes learnt
    QIcon m_errorIcon;
    // Failure marks and sizes arrive one file at a time: the view hears of them a few times a
    // second, in one signal.
    QTimer *m_changeTimer;
    QList<int> m_changedRoles;
    void allRowsChanged(const QList<int> &roles);
    void allRowsChangedSoon(const QList<int> &roles);
};

} // namespace pellucor
