// Times the crawler's two text scans on a generated page: the link scan (PageLinks) and the
// file scan (FileLinkCandidates, and its halves RawFileCandidates and ResolveFileCandidates). Goal:
// each under one second for a page of 10 MB with 100,000 file links. The literal scans of the tests
// run on smaller pages beside them (they are quadratic), for comparison.
//
// Run: build/bench/scan_bench [--benchmark_filter=...]
#include "core/crawler/file_link_scan.h"
#include "core/crawler/page_link_scan.h"
#include "literal_scans.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace pellucor;

namespace {

const QString kPageUrl = QStringLiteral("http://docs.site.test/library/index.html");
const QString kExtensions = QStringLiteral("pdf zip js css png");

// A documentation-like page of about chars characters holding links file links: table rows,
// each with one file link in a double-quoted href, every tenth also with a page link in
// apostrophes and a script reference, padded with text and split into lines.
QString MakePage(qsizetype chars, int links) {
    QString page;
    page.reserve(chars + 256);
    page += QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"/static/site.css\">"
                           "</head><body><table>\r\n");
    const qsizetype perLink = chars / links;
    for (int i = 0; i < links; ++i) {
        const qsizetype lineStart = page.size();
        page += QStringLiteral("<tr><td><a href=\"/files/%1/report-%2.pdf\">Report %2</a></td>")
                    .arg(i % 97)
                    .arg(i, 6, 10, QLatin1Char('0'));
        if (i % 10 == 0)
            page += QStringLiteral("<td><a href='../chapter%1.html'>Chapter</a></td>").arg(i);
        if (i % 10 == 5)
            page += QStringLiteral("<td><script src=\"js/part%1.js\"></script></td>").arg(i);
        page += QStringLiteral("<td>");
        while (page.size() - lineStart < perLink - 12)
            page += QStringLiteral("text ");
        page += QStringLiteral("</td></tr>\n");
    }
    page += QStringLiteral("</table></body></html>\r\n");
    return page;
}

const QString &Page(qsizetype megabytes) {
    static const QString small = MakePage(1'000'000, 10'000);
    static const QString large = MakePage(10'000'000, 100'000);
    return megabytes == 1 ? small : large;
}

void Report(benchmark::State &state, const QString &page, qsizetype found) {
    state.counters["chars"] = double(page.size());
    state.counters["found"] = double(found);
}

void BM_PageLinks(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList links = PageLinks(page, stop);
        found = links.size();
        benchmark::DoNotOptimize(links);
    }
    Report(state, page, found);
}

void BM_FileLinkCandidates(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList files = FileLinkCandidates(page, kPageUrl, kExtensions, stop);
        found = files.size();
        benchmark::DoNotOptimize(files);
    }
    Report(state, page, found);
}

void BM_RawFileCandidates(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList raw = RawFileCandidates(page, kExtensions, stop);
        found = raw.size();
        benchmark::DoNotOptimize(raw);
    }
    Report(state, page, found);
}

void BM_ResolveFileCandidates(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    const QStringList raw = RawFileCandidates(page, kExtensions, stop);
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList files = ResolveFileCandidates(raw, kPageUrl);
        found = files.size();
        benchmark::DoNotOptimize(files);
    }
    Report(state, page, found);
}

void BM_LiteralPageLinks(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    qsizetype found = 0;
    for (auto _ : state) {
        QStringList links;
        literal::ScanPageLinks(page, stop, [&links](const QString &link) { links.append(link); });
        found = links.size();
        benchmark::DoNotOptimize(links);
    }
    Report(state, page, found);
}

void BM_LiteralFileLinkCandidates(benchmark::State &state) {
    const QString &page = Page(state.range(0));
    StopRequested stop;
    qsizetype found = 0;
    for (auto _ : state) {
        const QStringList files = literal::FileLinkCandidates(page, kPageUrl, kExtensions, stop);
        found = files.size();
        benchmark::DoNotOptimize(files);
    }
    Report(state, page, found);
}

} // namespace

// The argument is the page size in MB: 10 (100,000 file links) or 1 (10,000).
BENCHMARK(BM_PageLinks)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLinkCandidates)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFileCandidates)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveFileCandidates)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralPageLinks)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralFileLinkCandidates)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
