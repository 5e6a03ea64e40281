#pragma once

#include "core/crawler/crawl_host.h"
#include "core/crawler/ignore_masks.h"
#include "core/crawler/robots_rules.h"
#include "core/crawler/shared_run_state.h"
#include "core/text/text_pack.h"

#include <QHash>
#include <QStringList>
#include <QThread>

#include <exception>
#include <optional>

namespace pellucor {

class FetchPool;

// The crawl run: admits the start addresses to UrlList, then visits its entries in order,
// fetching each page, collecting its file links into FileList and, when recursion is on,
// admitting its links to the end of UrlList. Breadth-first in discovery order; it ends when
// the list is exhausted or a stop is requested (by Stop or by the file limit).
//
// Speed without changing a result: pages ahead of the cursor are fetched while the current one
// is awaited or scanned (CrawlOptions::Connections at once, as far ahead as a memory budget
// allows), but pages are scanned and their links admitted strictly in list order. Entries that
// differ only after "#" are one request: the document is fetched and scanned once, and its raw
// links are resolved against each entry's own address. A page's admissions and file additions
// reach the window in a few batched steps.
class CrawlCollector : public QThread {
public:
    CrawlCollector(SharedRunState &state, CrawlHost &host, QObject *parent = nullptr);
    ~CrawlCollector() override;

    // The run itself; run() calls it on the thread. Raises Error when an ignore-URL mask is
    // invalid.
    void CollectNow();

    // Record why every link and file candidate was taken or left, for CrawlHost::decided. Off
    // unless asked for; the lists come out the same either way.
    void setRecordDecisions(bool on) { m_recordDecisions = on; }

    // Go on with the crawl the state describes (its lists and SharedRunState::run, as a journal
    // gave them back) instead of starting anew: the start lines, the recursion flag and the
    // ignore masks are the stored ones, and the visit resumes at the stored position, inside
    // the page where it was, so the lists come out exactly as an uninterrupted crawl's.
    void setContinuing(bool on) { m_continuing = on; }

    // The message of the error that ended the run, empty when it ended normally.
    QString failureMessage() const { return m_failure; }

protected:
    void run() override;

private:
    // What one fetched document yields, whatever entry it is visited under.
    struct Document {
        quint64 fetch = 0;         // the pool's transfer while it is under way
        bool scanned = false;      // the fields below are filled
        QStringList redirects;     // announced again for each entry that visits it
        QString error;             // why it could not be had, empty when it came
        bool gotText = false;      // some of its text arrived, also when it failed part-way
        bool cut = false;          // larger than the page cap: cut there
        QStringList rawFileLinks;  // candidates as cut out, before resolution
        TextPack rawPageLinks;     // link values in offer order
        // Between visits the two lists are kept packed: another entry of the same document,
        // admitted at any time, still needs no second request.
        QByteArray packedFileLinks;
        QByteArray packedPageLinks;
        bool packMade = false; // the packed lists above are made
        bool packed = false;   // the lists above are let go, the packed ones stand for them
        // The last visit, for the next entry of the same document: when the page address
        // resolves links the same way, the scope and the File List are as they were, that
        // visit's offers would all be decided as before and add nothing.
        bool visited = false;
        QString visitKey;
        ScopeMode visitScope = ScopeMode::DomainNameOnly;
        bool visitScopeSteady = true;
        quint64 visitFileRemovals = 0;
        // When the run folds its decisions into a tally: the rows of that visit's offers, in
        // offer order, so a visit that would decide them as before only counts them again.
        QList<qsizetype> fileRows;
        QList<qsizetype> linkRows;
    };

    // Admission of the links offered by one page (or the start lines), decided on this thread
    // and appended to UrlList in one step on the main thread.
    class AdmissionBatch;

    void seedStartLines(const QStringList &lines);
    void resumeLists();
    void visit(qsizetype cursor, bool recursive);
    void prefetch();
    Document &documentFor(const QString &url, bool recursive);
    static void pack(Document &document);
    static void unpack(Document &document);
    // Both take up the page's candidates and links from the given index on: a continued crawl
    // skips those decided before it paused.
    void ScanFileLinks(const QStringList &rawFileLinks, const QString &pageUrl, qsizetype from = 0);
    void offerPageLinks(const TextPack &rawPageLinks, const QString &pageUrl, qsizetype from = 0);
    // Offers link to the batch; admission order and every rule are those of one-by-one offers.
    // offer is the link's index among the page's links. False when the offer found the run
    // stopping, so it is not decided.
    bool ListeyeEkle(AdmissionBatch &batch, const QString &link, const QString &pageUrl,
                     bool isStart, qsizetype offer = 0);
    // The robots.txt rule of link's site that leaves it out; fetched once per site and run.
    std::optional<QString> robotsRule(const QString &link);
    // Inside a step: the decisions go to the tally (their rows to m_rowSink) or to the host.
    void record(const QList<CrawlDecision> &decisions);
    // The offers of a settled visit of a document, counted again from its last visit's rows.
    void replayDecisions(QList<qsizetype> &rows, const QString &pageUrl);
    void noteScope(ScopeMode scope);

    SharedRunState &m_state;
    CrawlHost &m_host;
    IgnoreMasks IgnoreURLS; // the ignore masks of this run, one per line
    QString MemoSatir;      // the address links are scoped against: start line or current page
    QString m_failure;
    bool m_recordDecisions = false;
    bool m_continuing = false;
    // The first page a continued crawl visits resumes inside it; any later one starts afresh.
    bool m_resumeInPage = false;
    QHash<QString, RobotsRules> m_robots;  // by site root, while Respect robots.txt is on
    DecisionTally *m_tally = nullptr;      // the host's, when it folds the decisions
    QList<qsizetype> *m_rowSink = nullptr; // the visit's rows of the offers being recorded
    QStringList m_ignoredEndings;          // "." + each ignored extension, split once per run
    QStringList m_ignoredExtensions;
    // The scopes the admission steps of the current visit read.
    std::optional<ScopeMode> m_visitScope;
    bool m_visitScopeSteady = true;

    FetchPool *m_pool = nullptr;
    int m_connections = 1;
    qsizetype m_prefetched = 0;             // entries below this have their fetch started
    QHash<QString, Document> m_documents;   // by address without fragment
};

// The run's name in the window and its handlers (MyCollectorThreadTerminate); the class has a
// name of its own so a debugger tells it from the grabber's run.
using TCollector = CrawlCollector;

} // namespace pellucor
