#pragma once

#include "ui/main/text_file_dialog.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pellucor {

// How the main window asks the user for a file or folder name. The window holds one; the
// program's shows the file dialogs, tests hand in names directly, so no test depends on a
// dialog's inner widgets or on names a dialog remembers from earlier runs.
class FileChooser {
public:
    struct TextFile {
        QString path;
        TextFileDialog::Encoding encoding = TextFileDialog::Encoding::Utf8;
    };

    virtual ~FileChooser() = default;

    // Each returns nothing (or an empty name) when the user cancels.
    virtual std::optional<TextFile> openStartUrls(QWidget *parent) = 0;
    virtual std::optional<TextFile> saveStartUrls(QWidget *parent) = 0;
    // A name for an exported list; previous is the last one chosen in this window.
    virtual QString exportList(QWidget *parent, const QString &previous) = 0;
    virtual QString downloadFolder(QWidget *parent, const QString &start) = 0;
    // A crawl file to open, and a name to save the last crawl as.
    virtual QString openCrawl(QWidget *parent) = 0;
    virtual QString saveCrawl(QWidget *parent) = 0;
};

// The file dialogs themselves.
class DialogFileChooser : public FileChooser {
public:
    std::optional<TextFile> openStartUrls(QWidget *parent) override;
    std::optional<TextFile> saveStartUrls(QWidget *parent) override;
    QString exportList(QWidget *parent, const QString &previous) override;
    QString downloadFolder(QWidget *parent, const QString &start) override;
    QString openCrawl(QWidget *parent) override;
    QString saveCrawl(QWidget *parent) override;
};

} // namespace pellucor
