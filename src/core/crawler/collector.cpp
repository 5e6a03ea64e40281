#include "core/crawler/collector.h"

#include "core/crawler/file_link_scan.h"
#include "core/crawler/page_link_scan.h"
#include "core/crawler/url_functions.h"
#include "core/error.h"
#include "core/net/fetch_pool.h"
#include "core/net/http_client.h"
#include "core/net/request_options.h"
#include "core/text/ascii.h"
#include "core/text/body_decoder.h"
#include "core/text/extension_tokens.h"
#include "core/text/format_count.h"
#include "core/text/line_list.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace pellucor {
namespace {

// Offers are handed to the window in steps of at most this many, so a page with a huge number
// of links never holds the window's thread for long.
constexpr qsizetype kAdmissionStep = 2000;

// Pages fetched ahead wait for their turn in memory, together up to this many times the
// largest page: enough to ride out a slow page on a fast site, never a connection's worth of
// capped pages each.
constexpr qint64 kAheadBudgetInPages = 2;

// A robots.txt is read up to this many bytes, as the common crawlers do.
constexpr qint64 kRobotsCap = 500 * 1024;

// What link resolution and the scope test take from a page address: its folder (up to the
// last "/", which a "#" part may hold too) and its site root. Two addresses with the same key
// resolve every link alike and are judged by the same scope reference.
QString ResolutionKey(const QString &url) {
    return url.left(url.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1Char('\n') + SiteRoot(url);
}

// The server never sees what follows "#": entries that differ only there are one document.
QString DocumentKey(const QString &url) {
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

// The lists of a document, compressed as UTF-16 (exact for any text, lone surrogates too).
// Texts never hold a NUL (it ends a fetched text), so it separates them; a leading NUL keeps an
// empty list apart from a list of one empty text.
constexpr qsizetype kPackRawBelow = 2048;

QByteArray PackList(const QStringList &list) {
    qsizetype length = 0;
    for (const QString &entry : list)
        length += 1 + entry.size();
    QString joined;
    joined.reserve(length);
    for (const QString &entry : list) {
        joined.append(QChar(0));
        joined.append(entry);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(joined.utf16()),
                           joined.size() * qsizetype(sizeof(char16_t)));
    // A page's few file links are kept as they are: setting zlib up would cost more than it
    // saves. Larger lists are compressed at zlib's fastest level (this runs for every page).
    if (bytes.size() < kPackRawBelow)
        return QByteArray(1, 'r') + bytes;
    return DeflatedFast(bytes, 'z');
}

QStringList UnpackList(const QByteArray &packed) {
    if (packed.isEmpty())
        return {};
    const QByteArray bytes = packed.at(0) == 'r' ? packed.mid(1) : qUncompress(packed.mid(1));
    const QString joined(reinterpret_cast<const QChar *>(bytes.constData()),
                         bytes.size() / qsizetype(sizeof(char16_t)));
    if (joined.isEmpty())
        return {};
    return joined.mid(1).split(QChar(0));
}

} // namespace

// Links that passed every test of the crawl thread, waiting for the stop check and the scope
// test, which belong to the window's thread. A link already waiting here counts as a duplicate,
// exactly as it would once appended: should the scope refuse it, it refuses the copy as well,
// since both are judged in the same step against the same reference. So the copy's decision is
// the one it would have had on its own: a duplicate if the first was taken, else the first's.
//
// A batch of a page's links also keeps the page's position up to date: how many of its offers
// are decided, up to the first that found the run stopping, so a continued crawl takes up the
// rest and nothing else.
class CrawlCollector::AdmissionBatch {
public:
    // pageOffers: the offers are a page's links, whose progress CrawlRun::offersDone keeps.
    AdmissionBatch(CrawlCollector &collector, bool pageOffers)
        : m_collector(collector), m_record(collector.m_recordDecisions), m_pageOffers(pageOffers) {}
    ~AdmissionBatch() = default;

    bool holds(const QString &url) const { return m_waiting.contains(url); }
    bool recording() const { return m_record; }

    void add(const QString &url, const QString &reference, const CrawlDecision &decision,
             qsizetype offer) {
        m_links.append({url, reference, m_decisions.size(), offer});
        m_waiting.insert(url, m_decisions.size());
        m_decidedEnd = offer + 1;
        if (m_record)
            m_decisions.append(decision); // its verdict is given in flush()
        if (m_links.size() + m_decisions.size() >= kAdmissionStep)
            flush();
    }
    // A refusal decided on the crawl thread, kept in its place among the offers; offer is -1
    // for one that found the run stopping, which leaves it undecided.
    void refuse(const CrawlDecision &decision, qsizetype offer) {
        m_decisions.append(decision);
        if (offer >= 0)
            m_decidedEnd = offer + 1;
        if (m_decisions.size() >= kAdmissionStep)
            flush();
    }
    // Every offer before end is decided on the crawl thread.
    void decidedUpTo(qsizetype end) { m_decidedEnd = end; }
    // A copy of a link that waits here: its verdict follows the first's in flush().
    void refuseCopy(const CrawlDecision &decision, qsizetype offer) {
        m_copies.append({m_decisions.size(), m_waiting.value(decision.resolved)});
        refuse(decision, offer);
    }

    void flush() {
        if (m_links.isEmpty() && m_decisions.isEmpty())
            return;
        CrawlCollector &c = m_collector;
        c.m_host.onMainThread([&] {
            const qsizetype before = c.m_state.urlList.size();
            const ScopeMode scope = c.m_host.scopeMode();
            c.noteScope(scope);
            c.m_state.run.scope = scope;
            qsizetype decided = m_decidedEnd;
            // The links of one page share their reference: its key is made once.
            const QString *keyOf = nullptr;
            QString referenceKey;
            QString referenceRoot;
            for (const Waiting &link : std::as_const(m_links)) {
                CrawlDecision *decision = m_record ? &m_decisions[link.decision] : nullptr;
                if (c.m_state.stopRequested.isSet()) {
                    decided = std::min(decided, link.offer);
                    if (decision)
                        decision->kind = DecisionKind::Stopped;
                    continue;
                }
                if (!keyOf || *keyOf != link.reference) {
                    keyOf = &link.reference;
                    referenceKey = ScopeKey(scope, link.reference);
                    referenceRoot = SiteRoot(link.reference);
                }
                // A link on the reference's own site is within every scope; only the others
                // need their key.
                const bool sameSite = !referenceRoot.isEmpty() &&
                                      link.url.startsWith(referenceRoot) &&
                                      (link.url.size() == referenceRoot.size() ||
                                       link.url.at(referenceRoot.size()) == u'/');
                if (!sameSite && ScopeKey(scope, link.url) != referenceKey) {
                    if (decision) {
                        decision->kind = DecisionKind::OutOfScope;
                        decision->detail = ScopeDetail(scope, link.url, link.reference);
                    }
                    continue;
                }
                // Built by appending, the address has room to grow; the list keeps it for the
                // whole run, at its size.
                QString url = link.url;
                url.squeeze();
                c.m_state.urlList.append(url);
            }
            if (m_pageOffers)
                c.m_state.run.offersDone = decided;
            if (c.m_state.urlList.size() != before)
                c.m_host.urlListGrew(c.m_state.urlList.size());
            for (const auto &[copy, first] : std::as_const(m_copies)) {
                if (m_decisions.at(first).kind == DecisionKind::Admitted)
                    continue;
                m_decisions[copy].kind = m_decisions.at(first).kind;
                m_decisions[copy].detail = m_decisions.at(first).detail;
            }
            if (!m_decisions.isEmpty())
                c.record(m_decisions);
        });
        m_links.clear();
        m_waiting.clear();
        m_decisions.clear();
        m_copies.clear();
    }

private:
    struct Waiting {
        QString url;
        QString reference;  // the scope reference it is judged by
        qsizetype decision; // its place in m_decisions when recording
        qsizetype offer;    // its index among the offers
    };
    CrawlCollector &m_collector;
    bool m_record;
    bool m_pageOffers;
    qsizetype m_decidedEnd = 0;
    QList<Waiting> m_links;
    QHash<QString, qsizetype> m_waiting;             // each waiting link's place in m_decisions
    QList<std::pair<qsizetype, qsizetype>> m_copies; // (copy, first) places in m_decisions
    QList<CrawlDecision> m_decisions; // every offer's, in offer order, when recording
};

CrawlCollector::CrawlCollector(SharedRunState &state, CrawlHost &host, QObject *parent)
    : QThread(parent), m_state(state), m_host(host) {}

CrawlCollector::~CrawlCollector() = default;

void CrawlCollector::run() {
    m_failure = FailureMessageOf([this] { CollectNow(); });
    // The normal end step did not run: bring the window back to idle all the same.
    if (!m_failure.isEmpty())
        m_host.onMainThread([this] {
            m_state.run.end = CrawlEnd::Failed;
            m_host.endOfRun();
        });
}

void CrawlCollector::CollectNow() {
    CrawlRun &run = m_state.run; // changed only inside main-thread steps
    if (!m_continuing) {
        m_host.onMainThread([&] {
            CrawlRun fresh;
            fresh.recursive = m_host.recursive();
            m_state.crawlOptions.FileExtensions = m_host.fileExtensions();
            fresh.ignoreUrlsText = m_host.ignoreUrlsText();
            const int lines = m_host.startLineCount();
            for (int i = 0; i < lines; ++i)
                fresh.startLines.append(m_host.startLine(i));
            fresh.fileLimit = m_host.fileLimit();
            run = fresh;
        });
    }
    const bool recursive = run.recursive;
    // One mask per line; an empty inner line is a mask too, which matches only empty text.
    IgnoreURLS = IgnoreMasks(SplitLines(TrimControl(run.ignoreUrlsText)));

    const CrawlOptions &options = m_state.crawlOptions;
    m_ignoredExtensions = ExtensionTokens(options.IgnoreExtensions);
    m_ignoredEndings.clear();
    for (const QString &extension : std::as_const(m_ignoredExtensions))
        m_ignoredEndings.append(QLatin1Char('.') + extension);
    HttpOptions http = RequestOptions(options, m_state.stopRequested);
    http.decodeContent = true;
    http.retryAfterMaxSeconds = 30; // a busy server is given the short pause it asks for
    m_connections = qBound(1, options.Connections, 64);
    FetchPool pool(http, m_connections, options.MaxPageSize);
    if (m_connections > 1) {
        // While the page in turn is awaited, the other connections go on with the pages after
        // it: a slow page costs its own time on one connection, not the whole crawl's.
        pool.setAheadBudget(kAheadBudgetInPages * std::max<qint64>(options.MaxPageSize, 1));
        pool.setRefill([this] { prefetch(); });
    }
    m_pool = &pool;
    m_documents.clear();
    m_robots.clear();
    m_prefetched = 0;
    m_tally = nullptr;
    if (m_recordDecisions)
        m_host.onMainThread([this] { m_tally = m_host.decisionTally(); });
    m_rowSink = nullptr;

    try {
        qsizetype cursor = 0;
        if (!m_continuing) {
            seedStartLines(run.startLines);
            // From here on the crawl is worth keeping: its start lines are admitted.
            m_host.onMainThread([&] {
                if (m_state.stopRequested.isSet())
                    return;
                run.begun = true;
                run.startEntries = m_state.urlList.size();
                run.cursor = 0;
                run.filesDone = 0;
                run.offersDone = 0;
                run.pageCounted = false;
            });
        } else if (run.canContinue()) {
            resumeLists();
            cursor = run.cursor;
            m_resumeInPage = true;
        } else {
            cursor = m_state.urlList.size(); // nothing left to do
        }
        for (; cursor < m_state.urlList.size() && !m_state.stopRequested.isSet(); ++cursor)
            visit(cursor, recursive);
    } catch (...) {
        m_pool = nullptr;
        throw;
    }
    m_pool = nullptr;
    m_documents.clear();

    m_host.onMainThread([&] {
        // A stop that came after the last page still leaves nothing to do; one that came
        // earlier leaves the rest for a continued crawl.
        if (!m_state.stopRequested.isSet() && run.begun) {
            run.cursor = m_state.urlList.size();
            run.filesDone = 0;
            run.offersDone = 0;
            run.pageCounted = false;
        }
        run.end = run.limitReached || !m_state.stopRequested.isSet() ? CrawlEnd::Finished
                                                                     : CrawlEnd::Stopped;
        m_host.endOfRun();
    });
    m_host.onMainThread([this] { m_host.beep(); });
}

// A continued crawl: the lists are the stored ones.
void CrawlCollector::resumeLists() {
    m_host.onMainThread([this] {
        m_state.run.end = CrawlEnd::Running;
        m_host.urlListGrew(m_state.urlList.size());
        m_host.fileListGrew(m_state.fileList.size());
    });
}

void CrawlCollector::seedStartLines(const QStringList &lines) {
    AdmissionBatch batch(*this, false);
    try {
        for (const QString &startLine : lines) {
            const QString line = TrimControl(startLine);
            if (line.isEmpty())
                continue;
            MemoSatir = line;
            ListeyeEkle(batch, line, QString(), true);
        }
    } catch (...) {
        batch.flush();
        throw;
    }
    batch.flush();
}

void CrawlCollector::noteScope(ScopeMode scope) {
    if (m_visitScope && *m_visitScope != scope)
        m_visitScopeSteady = false;
    m_visitScope = scope;
}

void CrawlCollector::prefetch() {
    if (m_state.stopRequested.isSet())
        return; // the run ends with the page in hand: nothing more is asked for
    while (m_prefetched < m_state.urlList.size() && m_pool->hasRoom()) {
        const QString key = DocumentKey(m_state.urlList.at(m_prefetched));
        if (!m_documents.contains(key))
            m_documents[key].fetch = m_pool->start(key);
        ++m_prefetched;
    }
}

CrawlCollector::Document &CrawlCollector::documentFor(const QString &url, bool recursive) {
    const QString key = DocumentKey(url);
    auto found = m_documents.find(key);
    if (found == m_documents.end()) {
        // Its earlier entries were visited and the text let go before this one was admitted.
        found = m_documents.insert(key, Document{});
        found->fetch = m_pool->start(key);
    }
    if (found->scanned)
        return *found;

    // Taking it starts further fetches, which may move the documents in memory.
    const FetchPool::Id fetch = found->fetch;
    QString pageText;
    QStringList redirects;
    QString error;
    bool cut = false;
    try {
        FetchPool::Fetched fetched = m_pool->take(fetch);
        if (SignInAgain(m_state.crawlOptions, key, fetched.result,
                        [this](const QString &host) { return m_host.askSignIn(host); })) {
            const FetchPool::Id signedIn = m_pool->start(key);
            m_documents[key].fetch = signedIn;
            fetched = m_pool->take(signedIn);
        }
        redirects = fetched.redirects;
        cut = fetched.cut;
        if (!fetched.result.ok() && fetched.result.failure != HttpFailure::Stopped && !fetched.cut)
            error = fetched.result.error;
        // A failure leaves the bytes that did arrive, as a single fetch would.
        pageText = DecodeFetchedBody(std::exchange(fetched.body, QByteArray()));
    } catch (...) {
        pageText.clear(); // a page that cannot be had is an empty page
    }
    const bool gotText = !pageText.isEmpty(); // also when it failed part-way
    Document &document = m_documents[key];
    document.redirects = redirects;
    document.error = error;
    document.cut = cut;
    document.gotText = gotText;
    // Without recursion no page link is ever offered: the page is not searched for them.
    if (recursive)
        document.rawPageLinks = PackedPageLinks(pageText, m_state.stopRequested);
    document.rawFileLinks =
        RawFileCandidates(std::move(pageText), m_state.crawlOptions.FileExtensions,
                          m_state.stopRequested, TextForm::Normalized); // as decoded
    document.scanned = true;
    return document;
}

void CrawlCollector::visit(qsizetype cursor, bool recursive) {
    const bool resume = std::exchange(m_resumeInPage, false);
    const QString url = m_state.urlList.at(cursor);
    MemoSatir = url;
    const QString status = QStringLiteral("Loading %1... (%2)").arg(url, FormatCount(cursor + 1));
    ScopeMode scopeNow = ScopeMode::DomainNameOnly;
    CrawlRun &run = m_state.run;
    m_host.onMainThread([&] {
        m_host.setActivity(status);
        scopeNow = m_host.scopeMode();
        run.scope = scopeNow;
        if (!resume) {
            run.cursor = cursor;
            run.filesDone = 0;
            run.offersDone = 0;
            run.pageCounted = false;
        }
    });
    // Where a continued crawl paused inside this page.
    const qsizetype filesFrom = resume ? run.filesDone : 0;
    const qsizetype offersFrom = resume ? run.offersDone : 0;
    m_prefetched = std::max(m_prefetched, cursor);
    if (m_connections > 1)
        prefetch();

    Document &document = documentFor(url, recursive);
    // One step for all the window hears about the fetch: each is a round trip to its thread.
    m_host.onMainThread([&] {
        for (const QString &location : document.redirects)
            m_host.setActivity(QStringLiteral("Redirecting %1...").arg(location));
        m_host.pageFetched(url, document.error, document.gotText);
        if (document.cut)
            m_host.pageCut(url, m_state.crawlOptions.MaxPageSize);
        if (!run.pageCounted) { // a page resumed after a pause was counted before it
            run.pageCounted = true;
            if (document.error.isEmpty() || document.gotText)
                ++run.pagesLoaded;
            if (!document.error.isEmpty()) {
                ++run.pagesFailed;
                if (cursor < run.startEntries)
                    ++run.startPagesFailed;
            }
        }
    });

    // Another entry of a document already visited ("page.html#part" after "page.html") offers
    // the same links again. Where every one of them would be decided exactly as last time
    // (and so add nothing), the offers are skipped; a run folding its decisions into a tally
    // counts them again from the last visit's rows, and one recording every offer makes them.
    const QString visitKey = ResolutionKey(url);
    const bool sameResolution =
        document.visited && (!m_recordDecisions || m_tally) && document.visitKey == visitKey;
    const bool filesSettled =
        sameResolution && document.visitFileRemovals == m_state.fileList.removals();
    const bool linksSettled =
        sameResolution && document.visitScopeSteady && document.visitScope == scopeNow;

    // A settled visit reads nothing of the lists: most entries of a document visited before
    // never unpack them.
    if (!filesSettled || (recursive && !linksSettled))
        unpack(document);
    m_visitScope = scopeNow;
    m_visitScopeSteady = true;
    if (!filesSettled) {
        document.fileRows.clear();
        m_rowSink = &document.fileRows;
        ScanFileLinks(document.rawFileLinks, url, filesFrom);
    } else if (m_tally) {
        replayDecisions(document.fileRows, url);
    }
    if (recursive && !linksSettled) {
        document.linkRows.clear();
        m_rowSink = &document.linkRows;
        offerPageLinks(document.rawPageLinks, url, offersFrom);
    } else if (recursive && m_tally) {
        replayDecisions(document.linkRows, url);
    }
    m_rowSink = nullptr;

    document.visited = true;
    document.visitKey = visitKey;
    document.visitScope = *m_visitScope;
    document.visitScopeSteady = m_visitScopeSteady;
    document.visitFileRemovals = m_state.fileList.removals();

    // Between visits a document's lists are kept packed only: the documents with entries
    // still ahead would otherwise hold the lists of much of the site at once.
    pack(document);
}

void CrawlCollector::record(const QList<CrawlDecision> &decisions) {
    if (!m_tally) {
        m_host.decided(decisions);
        return;
    }
    for (const CrawlDecision &decision : decisions) {
        const qsizetype row = m_tally->add(decision);
        if (m_rowSink)
            m_rowSink->append(row);
    }
}

void CrawlCollector::replayDecisions(QList<qsizetype> &rows, const QString &pageUrl) {
    if (rows.isEmpty() || m_state.stopRequested.isSet())
        return;
    m_host.onMainThread([&] {
        for (qsizetype &row : rows) {
            // What was taken last time is listed now; a link outside the scope may have been
            // taken meanwhile through a page of another scope. Everything else stands.
            const CrawlDecision &last = m_tally->at(row);
            std::optional<DecisionKind> now;
            if (last.kind == DecisionKind::Admitted)
                now = last.file ? DecisionKind::FileAlreadyListed : DecisionKind::Duplicate;
            else if (last.kind == DecisionKind::OutOfScope &&
                     m_state.urlList.contains(last.resolved))
                now = DecisionKind::Duplicate;
            if (!now) {
                m_tally->addOffer(row);
                continue;
            }
            row = m_tally->add({last.file, *now, QString(), last.found, last.resolved, pageUrl});
        }
    });
}

void CrawlCollector::pack(Document &document) {
    if (document.packed || !document.scanned)
        return;
    // The lists never change once scanned: they are compressed once, and the packed form
    // stays when they are unpacked for another visit.
    if (!document.packMade) {
        document.packedFileLinks = PackList(document.rawFileLinks);
        document.packedPageLinks = document.rawPageLinks.compressed();
        document.packMade = true;
    }
    document.rawFileLinks = QStringList();
    document.rawPageLinks = TextPack();
    document.packed = true;
}

void CrawlCollector::unpack(Document &document) {
    if (!document.packed)
        return;
    document.rawFileLinks = UnpackList(document.packedFileLinks);
    document.rawPageLinks = TextPack::uncompressed(document.packedPageLinks);
    document.packed = false;
}

void CrawlCollector::offerPageLinks(const TextPack &rawPageLinks, const QString &pageUrl,
                                qsizetype from) {
    AdmissionBatch batch(*this, true);
    batch.decidedUpTo(from);
    try {
        for (qsizetype i = from; i < rawPageLinks.size(); ++i) {
            if (m_state.stopRequested.isSet() ||
                !ListeyeEkle(batch, rawPageLinks.at(i).toString(), pageUrl, false, i))
                break;
            batch.decidedUpTo(i + 1);
        }
    } catch (...) {
        batch.flush(); // what was admitted before the failing test stays admitted
        throw;
    }
    batch.flush();
}

bool CrawlCollector::ListeyeEkle(AdmissionBatch &batch, const QString &offered, const QString &pageUrl,
                             bool isStart, qsizetype offer) {
    // The first rule that refuses decides; the rules after it still run as they always have
    // (an invalid mask must surface even for a refused link).
    std::optional<DecisionKind> refusal;
    QString detail;
    bool waitingCopy = false; // the link waits in the batch already
    auto refuse = [&](DecisionKind kind, const QString &why) {
        if (!refusal) {
            refusal = kind;
            detail = why;
        }
    };
    QString link = ResolveProtocolRelative(offered, pageUrl);

    // Tested on the link as found, so a query or fragment after the extension defeats it.
    for (qsizetype i = 0; i < m_ignoredEndings.size(); ++i) {
        // Each ending begins with its dot: most links are passed over on that one character.
        const QString &ending = m_ignoredEndings.at(i);
        if (link.size() >= ending.size() && link.at(link.size() - ending.size()) == u'.' &&
            link.endsWith(ending))
            refuse(DecisionKind::IgnoredExtension, m_ignoredExtensions.at(i));
    }
    for (const QLatin1String scheme :
         {QLatin1String("javascript:"), QLatin1String("mailto:"), QLatin1String("data:")}) {
        if (link.startsWith(scheme))
            refuse(DecisionKind::PseudoScheme, scheme);
    }

    if (!refusal) {
        link = ResolveLink(link, pageUrl);
        if (m_state.urlList.contains(link)) {
            refuse(DecisionKind::Duplicate, QString());
        } else if (batch.holds(link)) {
            refuse(DecisionKind::Duplicate, QString());
            waitingCopy = true;
        }
        // Tested even for a duplicate: an invalid mask must surface here as well.
        if (!isStart) {
            const qsizetype mask = IgnoreURLS.matchingIndex(link);
            if (mask >= 0)
                refuse(DecisionKind::IgnoreMask, IgnoreURLS.mask(mask));
        }
    }
    // Start addresses are the user's own choice; every link found is the site's to allow.
    if (!refusal && !isStart && m_state.crawlOptions.RespectRobots) {
        if (const std::optional<QString> rule = robotsRule(link))
            refuse(DecisionKind::Robots, *rule);
    }
    if (!refusal && m_state.stopRequested.isSet())
        refuse(DecisionKind::Stopped, QString());

    CrawlDecision decision;
    if (batch.recording()) {
        decision.kind = refusal.value_or(DecisionKind::Admitted);
        decision.detail = detail;
        decision.found = offered;
        decision.resolved =
            refusal == DecisionKind::IgnoredExtension ? ResolveLink(link, pageUrl) : link;
        decision.page = pageUrl;
    }
    const bool stopping = refusal == DecisionKind::Stopped;
    if (refusal) {
        if (batch.recording() && waitingCopy)
            batch.refuseCopy(decision, stopping ? -1 : offer);
        else if (batch.recording())
            batch.refuse(decision, stopping ? -1 : offer);
        return !stopping;
    }
    batch.add(link, MemoSatir, decision, offer);
    return true;
}

std::optional<QString> CrawlCollector::robotsRule(const QString &link) {
    const QString root = SiteRoot(link);
    if (root.isEmpty())
        return std::nullopt;
    auto found = m_robots.find(root);
    if (found == m_robots.end()) {
        // Asked like any page of the run (its cookies and pace); a site without one, or one
        // that cannot be had, allows everything.
        HttpOptions http = RequestOptions(m_state.crawlOptions, m_state.stopRequested);
        MemorySink body(kRobotsCap);
        const HttpResult result = HttpClient(http).get(root + QStringLiteral("/robots.txt"), body);
        RobotsRules rules;
        if (result.ok() || body.cut())
            rules = RobotsRules::parse(DecodeFetchedBody(body.data()), m_state.crawlOptions.Agent);
        found = m_robots.insert(root, rules);
    }
    const QUrl url(link);
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return found->disallowing(path);
}

void CrawlCollector::ScanFileLinks(const QStringList &rawFileLinks, const QString &pageUrl,
                               qsizetype from) {
    const QStringList files = ResolveFileCandidates(rawFileLinks, pageUrl);
    struct Candidate {
        QString url;
        bool masked = false;
        QString mask;
        qsizetype index = 0; // in files
    };
    QList<Candidate> offered; // the entries tested, in order; only unmasked ones when not recording
    std::exception_ptr maskFailure;
    qsizetype tested = files.size(); // candidates below this were tested here
    for (qsizetype i = from; i < files.size(); ++i) {
        const QString &file = files.at(i);
        if (m_state.stopRequested.isSet()) {
            tested = i;
            break;
        }
        try {
            const qsizetype mask = IgnoreURLS.matchingIndex(file);
            if (mask < 0)
                offered.append({file, false, QString(), i});
            else if (m_recordDecisions)
                offered.append({file, true, IgnoreURLS.mask(mask), i});
        } catch (...) {
            maskFailure = std::current_exception();
            tested = i;
            break;
        }
    }
    if (!offered.isEmpty()) {
        m_host.onMainThread([&] {
            FileList &list = m_state.fileList;
            const qsizetype before = list.size();
            QList<CrawlDecision> decisions;
            auto decide = [&](const Candidate &file, DecisionKind kind, const QString &detail) {
                if (m_recordDecisions)
                    decisions.append({true, kind, detail, file.url, file.url, pageUrl});
            };
            CrawlRun &run = m_state.run;
            qsizetype decided = tested;
            for (const Candidate &file : std::as_const(offered)) {
                if (m_state.stopRequested.isSet()) {
                    // One at a time, the run would have ended before these were tested.
                    decided = file.index;
                    break;
                }
                if (file.masked) {
                    decide(file, DecisionKind::IgnoreMask, file.mask);
                    continue;
                }
                if (!StartsWithAsciiNoCase(file.url, QStringLiteral("http"))) {
                    decide(file, DecisionKind::NotHttp, QString());
                    continue;
                }
                if (list.contains(file.url)) {
                    decide(file, DecisionKind::FileAlreadyListed, QString());
                    continue;
                }
                list.append(file.url, true, pageUrl);
                decide(file, DecisionKind::Admitted, QString());
                run.fileLimit = m_host.fileLimit();
                if (list.size() >= run.fileLimit) {
                    m_state.stopRequested.set();
                    run.limitReached = true;
                }
            }
            run.filesDone = decided;
            if (list.size() != before) {
                m_host.fileListGrew(list.size());
                m_host.setFilesStatus(
                    QStringLiteral("Total Files: %1").arg(FormatCount(list.size())));
            }
            if (!decisions.isEmpty())
                record(decisions);
        });
    }
    // Reached only when the files before it did not end the run through the file limit.
    if (maskFailure && !m_state.stopRequested.isSet())
        std::rethrow_exception(maskFailure);
}

} // namespace pellucor
