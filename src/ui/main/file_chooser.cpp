/*
 * Answers the window's requests for file and folder names with modal dialogs. Each method sets up
 * its dialog, runs it, and returns the first selected path, or an empty result if the user cancels
 * or nothing is selected. The start URL methods share a helper, because they also need the text
 * encoding chosen in the dialog.
 */
#include "ui/main/file_chooser.h"

#include <QDir>
#include <QFileDialog>

namespace pellucor {
namespace {

// The encoding is read from the same dialog after it closes, so path and encoding come back
// together and a cancelled dialog yields neither.
std::optional<FileChooser::TextFile> AskTextFile(QWidget *parent, QFileDialog::AcceptMode mode,
                                                 const QStringList &filters) {
    TextFileDialog dialog(parent, mode, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FileChooser::TextFile{dialog.selectedFiles().constFirst(), dialog.encoding()};
}

} // namespace

std::optional<FileChooser::TextFile> DialogFileChooser::openStartUrls(QWidget *parent) {
    return AskTextFile(parent, QFileDialog::AcceptOpen,
                       {QStringLiteral("Text File (*.txt)"), QStringLiteral("CSV File (*.csv)"),
                        QStringLiteral("Any File (*)")});
}

std::optional<FileChooser::TextFile> DialogFileChooser::saveStartUrls(QWidget *parent) {
    return AskTextFile(parent, QFileDialog::AcceptSave,
                       {QStringLiteral("Text File (*.txt)"), QStringLiteral("Any File (*)")});
}

QString DialogFileChooser::exportList(QWidget *parent, const QString &previous) {
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Text File (*.txt)"));
    // Added to a name typed without an ending: "links" becomes "links.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Offers the name chosen last time again; on the first export there is none, and the dialog
    // starts without a suggestion.
    if (!previous.isEmpty())
        dialog.selectFile(previous);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString DialogFileChooser::downloadFolder(QWidget *parent, const QString &start) {
    QFileDialog dialog(parent, QStringLiteral("Select folder:"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    // Takes effect in Directory mode, set just above, and keeps files out of the listing.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    dialog.setDirectory(start);
    dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Qt returns paths with forward slashes; on Windows this turns them into backslashes.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

namespace {

// Shared by opening and saving so both offer the same kinds; ";;" separates the entries of a Qt
// filter string.
const QString kCrawlFilter = QStringLiteral("Crawl (*.crawl);;Any File (*)");

} // namespace

QString DialogFileChooser::openCrawl(QWidget *parent) {
    QFileDialog dialog(parent, QStringLiteral("Open Crawl"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The user can accept only a file that exists, unlike in saveCrawl(), where a new name is
    // allowed.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kCrawlFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString DialogFileChooser::saveCrawl(QWidget *parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Crawl"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kCrawlFilter);
    // Gives a name without an ending the one that the first filter of openCrawl() looks for.
    dialog.setDefaultSuffix(QStringLiteral("crawl"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace pellucor
