// The list commands of the main window: the Start URLs files, the exports, the URL and File
// List popups, online help and exit.
#include "core/app/app_identity.h"
#include "core/app/settings.h"
#include "core/error.h"
#include "core/net/url_encoding.h"
#include "core/options/maker_site.h"
#include "core/text/list_file.h"
#include "core/text/rtf_document.h"
#include "core/text/windows1252.h"
#include "ui/grabber/url_grabber_form.h"
#include "ui/main/app_form.h"
#include "ui/main/file_chooser.h"
#include "ui/main/file_list_model.h"
#include "ui/main/start_urls_load.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QUrl>

namespace pellucor {
namespace {

// A Start URLs file is decoded in pieces of about this size, each put into the box while the
// next is decoded.
constexpr qsizetype kLoadPieceBytes = 1 << 20;

// Opening an entry of a list is for web pages only: a crafted entry must not open a program
// or a local file.
void OpenWebAddress(const QString &address) {
    const QUrl url = WebAddressToOpen(address);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

// The selected rows, ascending, read from the selection's ranges: a selection of a million rows
// is one range, never a million indexes.
QList<int> SelectedRows(const QAbstractItemView *view) {
    QList<int> rows;
    for (const QItemSelectionRange &range : view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end()); // ranges may share rows
    return rows;
}

} // namespace

void TAppForm::Clear1Click() {
    Memo1->clear();
}

void TAppForm::Load1Click() {
    const std::optional<FileChooser::TextFile> chosen = m_fileChooser->openStartUrls(this);
    if (!chosen || chosen->path.isEmpty())
        return;
    const QString path = chosen->path;
    const TextFileDialog::Encoding encoding = chosen->encoding;
    guarded([&] {
        // Runs on the second thread: reads the file and decodes it piece by piece.
        auto read = [&path, encoding](const PieceSink &put) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                throw Error(
                    QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
            LineBreakPieces pieces(file, kLoadPieceBytes);
            QByteArrayView piece = pieces.next();
            if (piece.startsWith(
                    "{\\rtf")) { // read whole: a rich text document is no list of lines
                QByteArray document;
                for (; !piece.isEmpty(); piece = pieces.next())
                    document += piece;
                put(ReadRtfDocument(document));
                return;
            }
            if (encoding != TextFileDialog::Encoding::Ansi && piece.startsWith("\xEF\xBB\xBF"))
                piece = piece.sliced(3);
            for (; !piece.isEmpty(); piece = pieces.next())
                put(encoding == TextFileDialog::Encoding::Ansi ? DecodeWindows1252(piece)
                                                               : QString::fromUtf8(piece));
        };
        // The new text is stored by the thread that decodes it, while this one fills the box;
        // the box's own change handler stores nothing meanwhile.
        std::function<void(const QString &)> store;
        if (m_settings && !m_resetPending) {
            const Settings *settings = m_settings.get();
            store = [settings](const QString &text) {
                settings->writeStartUrl(text);
            };
        }
        std::exception_ptr storeFailure;
        {
            const QScopedValueRollback<bool> held(m_startUrlsStoredByLoad, true);
            storeFailure = LoadIntoBox(*Memo1, read, store);
        }
        Memo1->moveCursor(QTextCursor::Start);
        if (store) // reported as every other settings write is
            writeSetting([&storeFailure](Settings &) {
                if (storeFailure)
                    std::rethrow_exception(storeFailure);
            });
    });
}

void TAppForm::Save1Click() {
    const std::optional<FileChooser::TextFile> chosen = m_fileChooser->saveStartUrls(this);
    if (!chosen || chosen->path.isEmpty())
        return;
    const QString path = chosen->path;
    guarded([&] {
        // The box is saved as rich text whatever encoding was chosen; a full disk leaves the old
        // file as it was.
        ReplaceFile(path, WriteRtfDocument(startUrlsText()));
    });
}

QStringList TAppForm::exportLines(bool urlList) {
    QMutexLocker lock(&m_listsLock);
    return urlList ? m_state.urlList.entries() : m_state.fileList.urls();
}

void TAppForm::exportList(bool urlList) {
    const QString path = m_fileChooser->exportList(this, m_lastExportPath);
    if (path.isEmpty())
        return;
    m_lastExportPath = path;
    // The entries present at this moment, also while a crawl is still adding to them.
    const QStringList lines = exportLines(urlList);
    guarded([&] { WriteListFile(m_lastExportPath, lines); });
}

void TAppForm::ExportURLList1Click() {
    exportList(true);
}

void TAppForm::ExportFileList1Click() {
    exportList(false);
}

void TAppForm::URLGrabber1Click() {
    // A new window each time; both stay usable, and each run keeps to the window that
    // started it.
    auto *grabber = new TFormURLGrabber(*this);
    grabber->show();
}

void TAppForm::Exit1Click() {
    close();
}

void TAppForm::Help2Click() {
    const QString slug = AppProductName().toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    OpenWebAddress(QStringLiteral("http://%1/help/%2/").arg(MakerHost(), slug));
}

void TAppForm::CopyURL1Click() {
    // Every selected row, one per line, as Copy File URL does.
    QStringList urls;
    const QList<int> rows = SelectedRows(ListView1);
    QMutexLocker lock(&m_listsLock);
    for (const int row : rows) {
        if (row < m_state.urlList.size())
            urls.append(m_state.urlList.at(row));
    }
    lock.unlock();
    if (!urls.isEmpty())
        QGuiApplication::clipboard()->setText(urls.join(QLatin1String("\r\n")));
}

void TAppForm::GotoWebPage1Click() {
    const QList<int> rows = SelectedRows(ListView1);
    QString url;
    {
        QMutexLocker lock(&m_listsLock);
        if (!rows.isEmpty() && rows.constFirst() < m_state.urlList.size())
            url = m_state.urlList.at(rows.constFirst());
    }
    if (!url.isEmpty())
        OpenWebAddress(url);
}

void TAppForm::CopyFileURL1Click() {
    if (!CheckListBox1->currentIndex().isValid())
        return;
    QStringList urls;
    const QList<int> rows = SelectedRows(CheckListBox1);
    {
        QMutexLocker lock(&m_listsLock);
        for (const int row : rows)
            urls.append(m_state.fileList.url(row));
    }
    QGuiApplication::clipboard()->setText(urls.join(QLatin1String("\r\n")));
}

void TAppForm::Delete1Click() {
    m_fileModel->removeRowsAt(SelectedRows(CheckListBox1));
}

void TAppForm::SelectAll1Click() {
    CheckListBox1->selectAll();
}

void TAppForm::CheckSelected1Click() {
    m_fileModel->setCheckedRows(SelectedRows(CheckListBox1), true);
}

void TAppForm::UncheckSelected1Click() {
    m_fileModel->setCheckedRows(SelectedRows(CheckListBox1), false);
}

void TAppForm::CheckAll1Click() {
    m_fileModel->setAllChecked(true);
}

void TAppForm::CheckNone1Click() {
    m_fileModel->setAllChecked(false);
}

void TAppForm::Invert1Click() {
    m_fileModel->invertAll();
}

void TAppForm::CheckFailedOnly1Click() {
    // So that the next Download retries just the files that failed.
    m_fileModel->checkFailedOnly();
}

} // namespace pellucor
