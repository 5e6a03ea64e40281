/*
 * Runs the grab command as a child process against servers in the test and checks the links it
 * prints. A typed address goes through a redirect check first, then the page is fetched, its links
 * are filtered by scope and by text, and those admitted go to standard output, with the count on
 * standard error. The server's request log is used to see how often and with which headers a page
 * was asked for.
 */
#include "cli_process.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace pellucor::test;

namespace {

// Ends each line with a newline, the last one included, so a comparison also catches a missing
// final newline.
QByteArray Lines(const QStringList &lines) {
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + '\n';
    return out;
}

} // namespace

TEST(CliGrab, PrintsTheAdmittedLinksInOrderAfterTheRedirectPreCheck) {
    FixtureSite site;
    site.server.redirect(QStringLiteral("/go"), site.www(QStringLiteral("/landing/")));
    // The links differ by purpose: a relative one, one to the site host, a repeat that differs
    // just by its fragment, one to a foreign host, an image with an upper-case ending and one in
    // single quotes.
    site.server.page(
        QStringLiteral("/landing/"),
        QStringLiteral(R"(<a href="a.html">a</a> <a href="%1/x.html">x</a> <a href="a.html#again">)"
                       R"( <a href="%2/o.html"> <img src="Pic.PNG"> <a href='b.html'>)")
            .arg(site.host(QStringLiteral("site")), site.host(QStringLiteral("other"))));
    // Without a scheme: "http://" goes in front. The pre-check follows the redirect to the www
    // host, which is then the scope reference.
    const QString typed = site.site(QStringLiteral("/go")).mid(7);

    CliRun run = RunCli(
        {QStringLiteral("grab"), QStringLiteral("--scope"), QStringLiteral("subdomain"), typed});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, Lines({site.www(QStringLiteral("/landing/a.html")),
                              site.www(QStringLiteral("/landing/Pic.PNG")),
                              site.www(QStringLiteral("/landing/b.html"))}));
    EXPECT_EQ(run.err, "3 new links added\n");
    EXPECT_EQ(site.server.hits(QStringLiteral("/go")), 1);
    // Once when the redirect check follows /go to its end, and once for the page itself, which is
    // then fetched directly at its final address.
    EXPECT_EQ(site.server.hits(QStringLiteral("/landing/")), 2);

    // The wider scope now admits x.html on the site host but still not the foreign host, and the
    // text filter removes the picture.
    run = RunCli({QStringLiteral("grab"), QStringLiteral("--scope"), QStringLiteral("domain"),
                  QStringLiteral("--contains"), QStringLiteral("html"),
                  site.site(QStringLiteral("/go"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, Lines({site.www(QStringLiteral("/landing/a.html")),
                              site.site(QStringLiteral("/x.html")),
                              site.www(QStringLiteral("/landing/b.html"))}));

    // The filter ignores case, as "png" finds Pic.PNG. This also covers an option value joined by
    // "=".
    run = RunCli({QStringLiteral("grab"), QStringLiteral("--contains=png"),
                  site.site(QStringLiteral("/go"))}); // all domains by default
    EXPECT_EQ(run.out, Lines({site.www(QStringLiteral("/landing/Pic.PNG"))}));
    EXPECT_EQ(run.err, "1 new links added\n");
}

TEST(CliGrab, OffersCompressionUnlessToldNotTo) {
    TestServer server;
    server.page(QStringLiteral("/"), QStringLiteral("<a href=\"/a\">"));
    CliRun run = RunCli({QStringLiteral("grab"), QStringLiteral("--agent"),
                         QStringLiteral("GrabTest"), server.url(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A run may send more than one request; the last one in the log is the fetch of the page.
    EXPECT_EQ(server.requests().last().acceptEncoding, QStringLiteral("gzip, deflate"));
    EXPECT_EQ(server.requests().last().userAgent, QStringLiteral("GrabTest"));
    run = RunCli(
        {QStringLiteral("grab"), QStringLiteral("--no-zlib"), server.url(QStringLiteral("/"))});
    // The link must still be found in a page that arrives uncompressed.
    EXPECT_EQ(run.out, Lines({server.url(QStringLiteral("/a"))}));
    EXPECT_TRUE(server.requests().last().acceptEncoding.isEmpty());
}

TEST(CliGrab, AnUnfetchablePageReportsItsErrorAndNoLinks) {
    TestServer server;
    const CliRun run = RunCli({QStringLiteral("grab"), server.url(QStringLiteral("/missing"))});
    EXPECT_EQ(run.exitCode, 4); // as a crawl none of whose pages could be loaded
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("404")) << run.err.toStdString();
    // The count closes the output even when it is 0, after the error.
    EXPECT_TRUE(run.err.endsWith("0 new links added\n")) << run.err.toStdString();
}

TEST(CliGrab, RejectsBadArgumentsWithUsage) {
    // A blank address counts as none. The expected text for a wrong scope is just the beginning of
    // the message.
    const std::pair<QStringList, const char *> cases[] = {
        {{QStringLiteral("grab")}, "Please enter URL!"},
        {{QStringLiteral("grab"), QStringLiteral(" \t")}, "Please enter URL!"},
        {{QStringLiteral("grab"), QStringLiteral("http://a.test/"),
          QStringLiteral("http://b.test/")},
         "grab takes one URL."},
        {{QStringLiteral("grab"), QStringLiteral("--scope"), QStringLiteral("planet"),
          QStringLiteral("http://a.test/")},
         "Unknown scope 'planet'"},
        {{QStringLiteral("grab"), QStringLiteral("--response-timeout"), QStringLiteral("x"),
          QStringLiteral("http://a.test/")},
         "'x' is not a valid integer value"},
        {{QStringLiteral("grab"), QStringLiteral("--recursive"), QStringLiteral("http://a.test/")},
         "Unknown option --recursive."},
        // The same rule as crawl's: no "http://" in front of another scheme.
        {{QStringLiteral("grab"), QStringLiteral("ftp://127.0.0.1/")},
         "Unsupported start address 'ftp://127.0.0.1/'"},
        {{QStringLiteral("grab"), QStringLiteral("mailto:me@a.test")},
         "Unsupported start address 'mailto:me@a.test'"},
    };
    for (const auto &[arguments, message] : cases) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        // The message must come first, with the usage text somewhere after it.
        EXPECT_TRUE(run.err.startsWith(message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: pellucor-cli grab")) << message;
    }
}
