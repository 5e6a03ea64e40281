#include "ui/main/window_crawl_host.h"

#include "ui/main/app_form.h"
#include "ui/main/decisions_panel.h"
#include "ui/main/file_list_model.h"
#include "ui/main/main_thread_step.h"
#include "ui/main/spin_edit.h"
#include "ui/main/url_list_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace pellucor {

void WindowCrawlHost::onMainThread(const std::function<void()> &step) {
    RunOnThreadOf(&m_form, [&] {
        step();
        m_form.journalStep();
    });
}

bool WindowCrawlHost::recursive() {
    return m_form.CheckBoxRecursive->isChecked();
}

QString WindowCrawlHost::fileExtensions() {
    return m_form.Edit6->text();
}

QString WindowCrawlHost::ignoreUrlsText() {
    return m_form.ignoreUrlsText();
}

int WindowCrawlHost::startLineCount() {
    return m_form.Memo1->document()->blockCount();
}

QString WindowCrawlHost::startLine(int index) {
    const QTextBlock block = m_form.Memo1->document()->findBlockByNumber(index);
    return block.isValid() ? block.text() : QString();
}

ScopeMode WindowCrawlHost::scopeMode() {
    return m_form.scopeMode();
}

qint64 WindowCrawlHost::fileLimit() {
    return m_form.SpinEdit2->limitedValue();
}

void WindowCrawlHost::urlListGrew(qsizetype count) {
    m_form.m_urlModel->setItemCount(count);
}

void WindowCrawlHost::fileListGrew(qsizetype count) {
    m_form.m_fileModel->syncAppended(count);
}

void WindowCrawlHost::setFilesStatus(const QString &text) {
    m_form.StatusPanels[1]->setText(text);
}

void WindowCrawlHost::setActivity(const QString &text) {
    m_form.setActivity(text);
}

void WindowCrawlHost::pageCut(const QString &url, qint64 limit) {
    m_form.notePageCut(url, limit);
}

void WindowCrawlHost::decided(const QList<CrawlDecision> &decisions) {
    m_form.Decisions->append(decisions);
}

void WindowCrawlHost::endOfRun() {
    m_form.EndOfRun();
}

void WindowCrawlHost::beep() {
    QApplication::beep();
}

} // namespace pellucor
