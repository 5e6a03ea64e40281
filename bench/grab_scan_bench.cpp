// Times the grabber's own work on a page of about 5 MB with 50,000 links, with no network: the
// two-pass scan, the admission of every link and the duplicate test, as a run does them after
// its fetch. Build it with "cmake --build BUILD --target grab_scan_bench" and run it; the
// whole grab over HTTP is timed by grab_bench.sh.
#include "core/grabber/grabbed_link.h"
#include "core/grabber/grabber_collector.h"

#include <QElapsedTimer>
#include <QSet>

#include <cstdio>

using namespace pellucor;
using namespace pellucor::urlgrabber;

namespace {

class CountingHost : public GrabberHost {
public:
    explicit CountingHost(GrabberState &state) : m_state(state) {}
    QSet<QString> lines;

    void onMainThread(const std::function<void()> &step) override { step(); }
    QString urlBoxText() override { return QStringLiteral("http://bench.test/dir/page.html"); }
    ScopeMode scopeMode() override { return ScopeMode::DomainNameOnly; }
    bool startUrlsContain(const QString &line) override { return lines.contains(line); }
    bool showErrors() override { return false; }
    bool zlibCompression() override { return true; }
    void setStatus(const QString &) override {}
    void redirected(const QString &) override {}
    void showError(const QString &) override {}
    void Ekle(const QString &link) override {
        if (!PassesContainsFilter(link, QString()))
            return;
        ++m_state.GrabbedLinkCount;
        lines.insert(link);
    }
    void setLinksStatus(const QString &) override {}
    void endOfRun() override {}
    void beep() override {}

private:
    GrabberState &m_state;
};

QString Page(int links) {
    // Each kind in its own block, in the order a pass looks for them, so every value is found.
    const QString filler = QStringLiteral("<p>Lorem ipsum dolor sit amet, consectetur elit.</p>");
    QString page = QStringLiteral("<html><head><base href=\"/base/\"></head><body>\r\n");
    const int quarter = links / 4;
    for (int i = 0; i < quarter; ++i)
        page += filler + QStringLiteral("<a class=\"item\" href=\"p%1.html\">%1</a>\r\n").arg(i);
    for (int i = 0; i < quarter; ++i)
        page += filler + QStringLiteral("<img alt=\"\" src=\"/img/i%1.png\">\r\n").arg(i);
    for (int i = 0; i < quarter; ++i)
        page += filler + QStringLiteral("<div data-src=\"../lazy/l%1.jpg\"></div>\r\n").arg(i);
    for (int i = 0; i < links - 3 * quarter; ++i)
        page += filler + QStringLiteral("<a href='//cdn.bench.test/c%1.css'>c</a>\r\n").arg(i);
    return page + QStringLiteral("</body></html>\r\n");
}

} // namespace

int main() {
    const QString page = Page(50000);
    std::printf("page: %lld characters\n", static_cast<long long>(page.size()));
    for (int run = 1; run <= 5; ++run) {
        GrabberState state;
        CountingHost host(state);
        TCollector collector(state, host);
        QElapsedTimer timer;
        timer.start();
        collector.GrabLinks(page, host.urlBoxText());
        std::printf("run %d: %lld ms, %lld links added\n", run,
                    static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(state.GrabbedLinkCount.load()));
    }
    return 0;
}
