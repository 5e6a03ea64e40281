#include "ui/grabber/start_urls_appender.h"

#include "ui/main/app_form.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace pellucor {
namespace {

constexpr int kStoreDelayMs = 300;

} // namespace

StartUrlsAppender *StartUrlsAppender::of(TAppForm &form) {
    if (auto *existing =
            form.Memo1->findChild<StartUrlsAppender *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new StartUrlsAppender(form);
}

StartUrlsAppender::StartUrlsAppender(TAppForm &form)
    : QObject(form.Memo1), m_form(&form), m_memo(form.Memo1) {
    connect(m_memo->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_appending)
            m_stale = true;
    });
    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(kStoreDelayMs);
    connect(&m_storeTimer, &QTimer::timeout, this, &StartUrlsAppender::store);
}

bool StartUrlsAppender::contains(const QString &line) {
    if (m_stale) {
        m_lines.clear();
        for (QTextBlock block = m_memo->document()->begin(); block.isValid(); block = block.next())
            m_lines.insert(block.text());
        m_stale = false;
    }
    return m_lines.contains(line);
}

void StartUrlsAppender::append(const QString &line) {
    QTextDocument *document = m_memo->document();
    // A text that ends with a line break already has its empty last line to fill.
    const bool fillsEmptyLine = document->lastBlock().text().isEmpty();
    m_appending = true;
    {
        // The box's own change handler would store the whole text after every link; the store
        // is made once the appends pause (and by flush).
        const QSignalBlocker blocker(m_memo);
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        if (!fillsEmptyLine)
            cursor.insertBlock();
        cursor.insertText(line);
        cursor.endEditBlock();
    }
    m_appending = false;
    if (fillsEmptyLine)
        m_stale = true; // the empty line may have been the only one
    else
        m_lines.insert(line);
    if (!m_storeTimer.isActive())
        m_storeTimer.start();
}

void StartUrlsAppender::flush() {
    if (m_storeTimer.isActive()) {
        m_storeTimer.stop();
        store();
    }
}

void StartUrlsAppender::store() {
    if (m_form)
        m_form->Memo1Change();
}

} // namespace pellucor
