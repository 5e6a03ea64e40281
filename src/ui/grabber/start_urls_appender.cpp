#include "ui/grabber/start_urls_appender.h"

#include "ui/main/app_form.h"
#include "ui/main/line_text_edit.h"

#include <QSignalBlocker>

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
    m_storeTimer.setSingleShot(true);
    m_storeTimer.setInterval(kStoreDelayMs);
    connect(&m_storeTimer, &QTimer::timeout, this, &StartUrlsAppender::store);
}

bool StartUrlsAppender::contains(const QString &line) {
    // Any change by someone else, even one that signalled nothing, makes the set stale.
    if (m_stale || m_linesRevision != m_memo->revision()) {
        m_lines.clear();
        m_lines.reserve(m_memo->lineCount());
        for (qsizetype index = 0; index < m_memo->lineCount(); ++index)
            m_lines.insert(m_memo->line(index));
        m_linesRevision = m_memo->revision();
        m_stale = false;
    }
    return m_lines.contains(line);
}

void StartUrlsAppender::append(const QString &line) {
    // A text that ends with a line break already has its empty last line to fill.
    const bool fillsEmptyLine = m_memo->line(m_memo->lineCount() - 1).isEmpty();
    const bool current = !m_stale && m_linesRevision == m_memo->revision();
    {
        // The box's own change handler would store the whole text after every link; the store
        // is made once the appends pause (and by flush).
        const QSignalBlocker blocker(m_memo);
        m_memo->insertText(m_memo->endPosition(), fillsEmptyLine ? line : QLatin1Char('\n') + line);
    }
    if (fillsEmptyLine || !current) {
        m_stale = true; // the empty line may have been the only one
    } else {
        m_lines.insert(line);
        m_linesRevision = m_memo->revision();
    }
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
