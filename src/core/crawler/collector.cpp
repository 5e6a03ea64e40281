#include "core/crawler/collector.h"

#include "core/crawler/file_link_scan.h"
#include "core/crawler/page_fetcher.h"
#include "core/crawler/page_link_scan.h"
#include "core/crawler/url_functions.h"
#include "core/error.h"
#include "core/text/ascii.h"
#include "core/text/extension_tokens.h"
#include "core/text/format_count.h"
#include "core/text/line_list.h"
#include "core/text/wildcard_mask.h"

namespace pellucor {

TCollector::TCollector(CrawlState &state, CrawlHost &host, QObject *parent)
    : QThread(parent), m_state(state), m_host(host) {}

template <typename T, typename Read> T TCollector::readFromHost(Read read) {
    T value{};
    m_host.onMainThread([&] { value = read(); });
    return value;
}

void TCollector::run() {
    m_failure = FailureMessageOf([this] { CollectNow(); });
    // The normal end step did not run: bring the window back to idle all the same.
    if (!m_failure.isEmpty())
        m_host.onMainThread([this] { m_host.endOfRun(); });
}

void TCollector::CollectNow() {
    const bool recursive = readFromHost<bool>([this] { return m_host.recursive(); });
    m_state.crawlOptions.FileExtensions =
        readFromHost<QString>([this] { return m_host.fileExtensions(); });
    // One mask per line; an empty inner line is a mask too, which matches only empty text.
    IgnoreURLS =
        SplitLines(TrimControl(readFromHost<QString>([this] { return m_host.ignoreUrlsText(); })));

    for (int i = 0; i < readFromHost<int>([this] { return m_host.startLineCount(); }); ++i) {
        const QString line =
            TrimControl(readFromHost<QString>([this, i] { return m_host.startLine(i); }));
        if (line.isEmpty())
            continue;
        MemoSatir = line;
        ListeyeEkle(line, QString(), true);
    }

    for (qsizetype cursor = 0; cursor < m_state.urlList.size() && !m_state.stopRequested.isSet();
         ++cursor) {
        const QString url = m_state.urlList.at(cursor);
        MemoSatir = url;
        QString pageText;
        try {
            const QString status =
                QStringLiteral("Loading %1... (%2)").arg(url, FormatCount(cursor + 1));
            m_host.onMainThread([&] { m_host.setActivity(status); });
            pageText = FetchPage(
                url, m_state.crawlOptions, m_state.stopRequested, [this](const QString &location) {
                    const QString text = QStringLiteral("Redirecting %1...").arg(location);
                    m_host.onMainThread([&] { m_host.setActivity(text); });
                });
        } catch (...) {
            pageText.clear(); // a page that cannot be had is an empty page
        }
        ScanFileLinks(pageText, url);
        if (recursive)
            ScanPageLinks(pageText, m_state.stopRequested,
                          [&](const QString &link) { ListeyeEkle(link, url, false); });
    }

    m_host.onMainThread([this] { m_host.endOfRun(); });
    m_host.onMainThread([this] { m_host.beep(); });
}

bool TCollector::matchesIgnoreMask(const QString &url) const {
    for (const QString &mask : IgnoreURLS) {
        if (MatchesMask(url, mask))
            return true;
    }
    return false;
}

void TCollector::ListeyeEkle(const QString &offered, const QString &pageUrl, bool isStart) {
    bool ok = true;
    QString link = ResolveProtocolRelative(offered, pageUrl);

    // Tested on the link as found, so a query or fragment after the extension defeats it.
    for (const QString &extension : ExtensionTokens(m_state.crawlOptions.IgnoreExtensions)) {
        if (link.endsWith(QLatin1Char('.') + extension))
            ok = false;
    }
    if (link.startsWith(QLatin1String("javascript:")) ||
        link.startsWith(QLatin1String("mailto:")) || link.startsWith(QLatin1String("data:")))
        ok = false;

    if (ok) {
        link = ResolveLink(link, pageUrl);
        if (m_state.urlList.contains(link))
            ok = false;
        // Tested even for a duplicate: an invalid mask must surface here as well.
        if (!isStart && matchesIgnoreMask(link))
            ok = false;
    }

    if (!ok || m_state.stopRequested.isSet())
        return;
    m_host.onMainThread([&] {
        if (!ScopeAdmits(m_host.scopeMode(), link, MemoSatir))
            return;
        m_state.urlList.append(link);
        m_host.urlListGrew(m_state.urlList.size());
    });
}

void TCollector::ScanFileLinks(const QString &pageText, const QString &pageUrl) {
    const QStringList files = FileLinkCandidates(
        pageText, pageUrl, m_state.crawlOptions.FileExtensions, m_state.stopRequested);
    for (const QString &file : files) {
        if (m_state.stopRequested.isSet())
            break;
        if (!matchesIgnoreMask(file))
            AddFileLink(file);
    }
}

void TCollector::AddFileLink(const QString &fileUrl) {
    m_host.onMainThread([&] {
        if (!StartsWithAsciiNoCase(fileUrl, QStringLiteral("http")))
            return;
        FileList &files = m_state.fileList;
        if (files.contains(fileUrl))
            return;
        files.append(fileUrl, true);
        m_host.fileListGrew(files.size());
        m_host.setFilesStatus(QStringLiteral("Total Files: %1").arg(FormatCount(files.size())));
        if (files.size() >= m_host.fileLimit())
            m_state.stopRequested.set();
    });
}

} // namespace pellucor
