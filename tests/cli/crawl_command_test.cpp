/*
 * Runs the command-line program as a separate process and checks its exit status, its two output
 * streams and the files it leaves behind. Most tests start a local server, give its address and
 * paths in a temporary folder to RunCli, then compare the results byte for byte or by fragment.
 * The expected statuses are 0 for a finished crawl, 1 for a bad mask or an unwritable list, 2 for
 * refused arguments, 3 when a start address or a download failed, 4 when nothing loaded, and 128
 * plus the signal number after an interrupt. One test skips the process and calls the terminal
 * filter directly.
 */
#include "cli/output.h"
#include "cli_process.h"
#include "core/text/list_file.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor::test;
using pellucor::EncodeListFile;

// The full route in one run: a mask file goes in, both lists come out as files, and progress goes
// to standard error. The other tests vary one part of this.
TEST(CliCrawl, CrawlsASiteAndWritesBothLists) {
    FixtureSite site;
    QTemporaryDir dir;
    const QString urls = dir.filePath(QStringLiteral("urls.txt"));
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    const QString masks = dir.filePath(QStringLiteral("masks.txt"));
    QFile maskFile(masks);
    ASSERT_TRUE(maskFile.open(QIODevice::WriteOnly));
    // The mask is built at run time because it has to carry the address of this run's fixture
    // server.
    maskFile.write(site.site(QStringLiteral("/unwanted/*\n")).toUtf8());
    // QFile buffers its writes, so the file must be closed before the child process starts, or the
    // child could read an empty mask list.
    maskFile.close();

    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf zip"),
                QStringLiteral("--ignore-urls"), masks, QStringLiteral("--url-list"), urls,
                QStringLiteral("--file-list"), files, site.site(QStringLiteral("/"))});
    // The child's standard error is attached to the failure message, since it is the one place
    // where the program says why it stopped.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The expected value goes through EncodeListFile, so the comparison covers the encoding and
    // line ends as well as the addresses. The order counts too: the same seven addresses in
    // another order would fail.
    EXPECT_EQ(ReadFile(urls),
              EncodeListFile(
                  {site.site(QStringLiteral("/")), site.site(QStringLiteral("/a.html")),
                   site.www(QStringLiteral("/w.html")), site.site(QStringLiteral("/b.html")),
                   site.site(QStringLiteral("/c.html")), site.site(QStringLiteral("/sitemap.xml")),
                   site.site(QStringLiteral("/d.html"))}));
    EXPECT_EQ(ReadFile(files), EncodeListFile({site.site(QStringLiteral("/files/one.pdf")),
                                               site.site(QStringLiteral("/files/two.zip")),
                                               site.www(QStringLiteral("/files/w.pdf")),
                                               site.site(QStringLiteral("/B.pdf")),
                                               site.site(QStringLiteral("/files/three.pdf"))}));
    // Both lists were sent to files, so nothing is left for standard output. Without --file-list
    // the found files would be printed there, as the next test expects.
    EXPECT_TRUE(run.out.isEmpty());
    // Not a terminal: progress comes as plain lines.
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Loading %1... (1)").arg(site.site(QStringLiteral("/"))).toUtf8()))
        << run.err.toStdString();
    // The totals must agree with the two lists checked above: seven addresses in the URL list and
    // five in the file list.
    EXPECT_TRUE(run.err.contains("Total URLs: 7 | Total Files: 5")) << run.err.toStdString();
}

// Covers the quiet, non-recursive form, in which the found files go to standard output and each
// start address is read for its own links.
TEST(CliCrawl, ListsFilesOnStandardOutputAndAddsTheScheme) {
    FixtureSite site;
    // The first line gets "http://" like the Start button gives it; options as --name=value.
    const QString start =
        site.site(QStringLiteral("/d.html")).mid(QStringLiteral("http://").size());
    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                QStringLiteral("--ext=pdf"), start, site.site(QStringLiteral("/b.html"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (site.site(QStringLiteral("/files/three.pdf")) + QStringLiteral("\n") +
                        site.site(QStringLiteral("/B.pdf")) + QStringLiteral("\n"))
                           .toUtf8());
    // With -q a successful run writes nothing at all to standard error, not even the totals.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

// Every case must end with status 2, its own message and the usage text. The statuses 1, 3 and 4
// belong to runs whose arguments were accepted.
TEST(CliCrawl, RejectsBadArgumentsWithUsage) {
    struct Case {
        QStringList arguments;
        const char *message;
    };
    // Blank start addresses count as none, so " " and "" give the same message as no address at
    // all. In the --agent case the option stands last, which leaves it without a value. The x.test
    // hosts use a reserved name that belongs to no real site.
    const Case cases[] = {
        {{QStringLiteral("crawl")}, "Please enter Start URL!"},
        {{QStringLiteral("crawl"), QStringLiteral(" "), QStringLiteral("")},
         "Please enter Start URL!"},
        {{QStringLiteral("crawl"), QStringLiteral("--file-limit"), QStringLiteral("0"),
          QStringLiteral("http://x.test/")},
         "--file-limit must lie between 1 and 999999999."},
        {{QStringLiteral("crawl"), QStringLiteral("--connect-timeout"), QStringLiteral("5s"),
          QStringLiteral("http://x.test/")},
         "'5s' is not a valid integer value"},
        {{QStringLiteral("crawl"), QStringLiteral("--scope"), QStringLiteral("planet"),
          QStringLiteral("http://x.test/")},
         "Unknown scope 'planet'"},
        {{QStringLiteral("crawl"), QStringLiteral("--bogus"), QStringLiteral("http://x.test/")},
         "Unknown option --bogus."},
        {{QStringLiteral("crawl"), QStringLiteral("http://x.test/"), QStringLiteral("--agent")},
         "Option --agent needs a value."},
        {{QStringLiteral("crawl"), QStringLiteral("--ignore-urls"), QStringLiteral("/no/such/file"),
          QStringLiteral("http://x.test/")},
         "Cannot open file \"/no/such/file\""},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: pellucor-cli crawl")) << c.message;
    }
}

// A malformed mask is not an argument error: the file opens and reads well, and the fault shows up
// once the crawl is under way. Hence status 1, not 2, and a URL list that is still written.
TEST(CliCrawl, AnInvalidMaskFailsAfterWritingTheLists) {
    FixtureSite site;
    QTemporaryDir dir;
    const QString masks = dir.filePath(QStringLiteral("masks.txt"));
    const QString urls = dir.filePath(QStringLiteral("urls.txt"));
    QFile maskFile(masks);
    ASSERT_TRUE(maskFile.open(QIODevice::WriteOnly));
    maskFile.write("[unclosed\n");
    maskFile.close();
    const CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("--ext"),
                               QStringLiteral("pdf"), QStringLiteral("--ignore-urls"), masks,
                               QStringLiteral("--url-list"), urls, site.site(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 1);
    // The mask has nine characters, so position 10, counted from one, is just past its end, where
    // the closing bracket was still expected.
    EXPECT_TRUE(run.err.contains("'[unclosed' is an invalid mask at (10)"))
        << run.err.toStdString();
    // The start address was already in the list when the mask failed, and nothing found after it
    // was added.
    EXPECT_EQ(ReadFile(urls), EncodeListFile({site.site(QStringLiteral("/"))}));
}

// Both signals must end the crawl in an orderly way: the lists are written, the last line says so,
// and the status tells which signal it was.
TEST(CliCrawl, InterruptStopsTheCrawlAndKeepsWhatWasFound) {
    TestServer server;
    server.endlessPages(QStringLiteral("/page"), 200);
    // SIGTERM (from a service manager, say) ends the run as Ctrl-C does.
    for (const auto &[signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        // Each round gets a fresh folder, so the check of its entries below can't be satisfied or
        // upset by files from the round before. The server is shared by both rounds.
        QTemporaryDir dir;
        const QString files = dir.filePath(QStringLiteral("files.txt"));
        const QString decisions = dir.filePath(QStringLiteral("why.tsv"));
        // The callback gets the process id and a reader for standard error while the child is
        // still running. The signal is captured by copy under its own name because C++17 does not
        // let a lambda capture a structured binding directly.
        const CliRun run =
            RunCli({QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf"),
                    QStringLiteral("--file-list"), files, QStringLiteral("--decisions"), decisions,
                    server.url(QStringLiteral("/page?n=1"))},
                   {}, [signal = signal](qint64 pid, const std::function<QByteArray()> &readErr) {
                       // Waits until the progress lines show a count of 3, so that the first files
                       // are already found when the signal arrives. After 200 reads without it the
                       // loop gives up and the signal is sent all the same, which keeps the test
                       // from hanging.
                       for (int i = 0; i < 200 && !readErr().contains("(3)"); ++i) {
                       }
                       ::kill(pid_t(pid), signal);
                   });
        // The status is 128 plus the signal number, as shells report it: SIGINT is 2 and gives
        // 130, SIGTERM is 15 and gives 143.
        EXPECT_EQ(run.exitCode, status) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("Stopped.\n")) << run.err.toStdString();
        const QByteArray written = ReadFile(files);
        // Compares the beginning alone, because how many more pages load before the signal takes
        // effect differs from run to run.
        EXPECT_TRUE(written.startsWith(EncodeListFile(
            {server.url(QStringLiteral("/f1.pdf")), server.url(QStringLiteral("/f2.pdf"))})))
            << written.toStdString();
        // A short list shows that the crawl really stopped at the signal and did not run on
        // through the remaining pages.
        EXPECT_LT(written.count("\r\n"), 10);
        EXPECT_TRUE(ReadFile(decisions).startsWith("admitted\t")) << signal;
        EXPECT_EQ(Entries(dir.path()),
                  QStringList({QStringLiteral("files.txt"),
                               QStringLiteral("why.tsv")})); // nothing temporary
    }
}

// A list that fails at the last moment must not be lost, nor take the other list with it. The URL
// list moves to standard output while the file list still reaches its file.
TEST(CliCrawl, AListThatCannotBeWrittenGoesToStandardOutput) {
    FixtureSite site;
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    // On Linux this device can be opened, but every write fails with "no space left". A check made
    // before the crawl therefore passes, and the error appears when the finished list is written.
    const QString urls = QStringLiteral("/dev/full"); // found full only once written
    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--url-list"), urls,
                QStringLiteral("--file-list"), files, site.site(QStringLiteral("/d.html"))});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Cannot write file \"/dev/full\". No space left on device. The "
                                 "list follows on standard output.\n"))
        << run.err.toStdString();
    // Standard output holds the rescued URL list and nothing else, since the found files have a
    // file of their own.
    EXPECT_EQ(run.out, (site.site(QStringLiteral("/d.html")) + QStringLiteral("\n")).toUtf8());
    EXPECT_EQ(ReadFile(files), EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))}));
}

TEST(CliOutput, ControlCharactersNeverReachATerminal) {
    // Escape, bell and the C1 character U+009B each become one question mark, while tab and line
    // feed pass through. The rest of the sequence, "[2J", is harmless text once the escape is
    // gone. The literal is split after \x07 because the compiler would otherwise read the
    // following "c" as a further hex digit.
    EXPECT_EQ(pellucor::cli::ForTerminal(QStringLiteral("a\x1b[2Jb\x07"
                                                        "c\u009bd\te\n")),
              QStringLiteral("a?[2Jb?c?d\te\n"));
}

// Sets two degrees of failure side by side: a dead link found on the way leaves the status at 0,
// while a run in which no page loads ends with 4.
TEST(CliCrawl, SaysWhichPagesFailedAndThatNothingLoaded) {
    TestServer server;
    // Neither link has a route on the server. The missing page is requested and reported, but
    // a.pdf is listed from the link alone, since no download was asked for.
    server.page(QStringLiteral("/"),
                QStringLiteral("<a href=\"/gone.html\">x</a> <a href=\"a.pdf\">f</a>"));
    CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf"),
                         server.url(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/a.pdf")) + QStringLiteral("\n")).toUtf8());
    EXPECT_TRUE(run.err.contains((QStringLiteral("Not loaded: ") +
                                  server.url(QStringLiteral("/gone.html")) +
                                  QStringLiteral(": HTTP/1.1 404 Not Found\n"))
                                     .toUtf8()))
        << run.err.toStdString();
    // The count is 1, so the unserved a.pdf is not taken for a failed page.
    EXPECT_TRUE(run.err.contains("Pages not loaded: 1")) << run.err.toStdString();

    // Every start address unreachable: the lists are written (empty) and the status says so.
    QTemporaryDir dir;
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    // The two addresses fail in different ways: nothing normally listens on local port 9, so the
    // connection is refused, and names under .invalid never resolve.
    run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--file-list"),
                  files, QStringLiteral("http://127.0.0.1:9/"),
                  QStringLiteral("http://unresolvable.invalid/")});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(files));
    // The comparison is exact: -q drops the "Not loaded" line for each address but keeps this
    // closing message.
    EXPECT_EQ(run.err, QByteArray("No page could be loaded.\n"));
}

// Schemes other than the web's and connection counts of 0 or 17 are refused as argument errors
// with status 2, before any crawling. The cases leave out the word "crawl", which the loop puts in
// front.
TEST(CliCrawl, OtherSchemesAndConnectionCountsAreCheckedFirst) {
    struct Case {
        QStringList arguments;
        const char *error;
    };
    const Case cases[] = {
        {{QStringLiteral("ftp://127.0.0.1/")}, "Unsupported start address 'ftp://127.0.0.1/'"},
        {{QStringLiteral("file:///etc/passwd")}, "Unsupported start address 'file:///etc/passwd'"},
        {{QStringLiteral("--connections"), QStringLiteral("0"),
          QStringLiteral("http://127.0.0.1:9/")},
         "--connections"},
        {{QStringLiteral("--connections"), QStringLiteral("17"),
          QStringLiteral("http://127.0.0.1:9/")},
         "--connections"},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(QStringList{QStringLiteral("crawl")} + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.error;
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }
}

// A redirect's own body must be dropped both when the answer is a page and when it is a download.
// The start page and the file each go through one redirect to show this.
TEST(CliCrawl, RedirectBodiesReachNeitherTheListsNorAFile) {
    TestServer server;
    // The inner handler copies the target and status because it runs later, on a request, when the
    // parameters of this helper no longer exist.
    auto redirect = [&server](const QString &path, const QString &to, int status) {
        server.route(path, [to, status](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_header("Location", to.toStdString());
            // The body is bait: a crawler that scanned it would request /trap.html and list
            // trap.pdf, and both would show in the checks below.
            response.set_content("<a href=\"/trap.html\">Moved</a> <a href=\"trap.pdf\">x</a>",
                                 "text/html");
        });
    };
    redirect(QStringLiteral("/"), QStringLiteral("/home.html"), 301);
    redirect(QStringLiteral("/file.pdf"), QStringLiteral("/real.pdf"), 302);
    server.page(QStringLiteral("/home.html"), QStringLiteral("<a href=\"file.pdf\">f</a>"));
    server.bytes(QStringLiteral("/real.pdf"), QByteArray(3000, 'R'),
                 QStringLiteral("application/pdf"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                               QStringLiteral("--ext"), QStringLiteral("pdf"),
                               QStringLiteral("--download"), out, server.url(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The list keeps the address as it was linked, /file.pdf, and not /real.pdf, where the
    // redirect leads.
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/file.pdf")) + QStringLiteral("\n")).toUtf8());
    // The saved file also takes its name from the link, yet holds the 3000 bytes of the redirect's
    // target.
    EXPECT_EQ(ReadFile(out + QStringLiteral("/file.pdf")), QByteArray(3000, 'R'));
    EXPECT_EQ(server.hits(QStringLiteral("/trap.html")), 0);
}

// Two partial failures in one run: a page longer than the size limit, and a download answered by a
// redirect that names no target.
TEST(CliCrawl, CutPagesAndRedirectsToNowhereAreSaid) {
    TestServer server;
    // The first link fills the first 21 characters and the second begins after 5021. A cut at 1000
    // falls among the filler, so a.pdf is found and b.pdf is not.
    server.page(QStringLiteral("/"), QStringLiteral("<a href=\"a.pdf\">a</a>") +
                                         QStringLiteral("y").repeated(5000) +
                                         QStringLiteral("<a href=\"b.pdf\">b</a>"));
    server.route(QStringLiteral("/a.pdf"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 302; // no Location: nothing to follow
                     response.set_content(std::string(2500, 'M'), "text/html");
                 });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // With the minimum size at 0, no body is too small to keep. The 2500 bytes sent along with the
    // redirect must therefore be turned down for the redirect itself, not for their size.
    const CliRun run = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf"),
         QStringLiteral("--max-page-size"), QStringLiteral("1000"), QStringLiteral("--download"),
         out, QStringLiteral("--min-size"), QStringLiteral("0"), server.url(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    // A failed download does not take the file off the list; it shows in the status and in the
    // message on standard error.
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/a.pdf")) + QStringLiteral("\n")).toUtf8());
    EXPECT_TRUE(run.err.contains((QStringLiteral("Pages cut at the size limit: 1 (") +
                                  server.url(QStringLiteral("/")) + QStringLiteral(")"))
                                     .toUtf8()))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Redirect without a location")) << run.err.toStdString();
    // Hidden files are looked for too, so a leftover partial download under a dotted name would
    // also fail the test.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// One crawl writes both records, so the two can be compared: --decisions-all has a row for each
// offer, --decisions merges equal ones and counts them.
TEST(CliCrawl, DecisionsAreWrittenOnceEachWithTheirOffersOrOncePerOffer) {
    TestServer server;
    server.page(QStringLiteral("/"),
                QStringLiteral("<a href=\"a.html\">a</a> <a href=\"a.html\">a</a>"
                               " <a href=\"x.css\">c</a> <a href=\"f.pdf\">f</a>"));
    server.page(QStringLiteral("/a.html"),
                QStringLiteral("<a href=\"/\">home</a> <a href=\"a.html\">again</a>"));
    QTemporaryDir dir;
    const QString distinct = dir.filePath(QStringLiteral("why.tsv"));
    const QString every = dir.filePath(QStringLiteral("every.tsv"));
    // This address ends in a slash, so "%1a.html" in the templates below becomes a full address.
    // One arg call fills in every %1.
    const QString home = server.url(QStringLiteral("/"));
    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--decisions"), distinct,
                QStringLiteral("--decisions-all"), every, home});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Decision, detail, link as found, resolved link, page.
    const QString offers = QStringLiteral("admitted\t\t%1\t%1\t\n"
                                          "file admitted\t\t%1f.pdf\t%1f.pdf\t%1\n"
                                          "admitted\t\ta.html\t%1a.html\t%1\n"
                                          "duplicate\t\ta.html\t%1a.html\t%1\n"
                                          "ignored extension\tcss\tx.css\t%1x.css\t%1\n"
                                          "ignored extension\tpdf\tf.pdf\t%1f.pdf\t%1\n"
                                          "duplicate\t\t/\t%1\t%1a.html\n"
                                          "duplicate\t\ta.html\t%1a.html\t%1a.html\n")
                               .arg(home);
    // Eight offers in the order they were made. The start address has no page in its last column.
    // Within a page the file links come before the page links, so f.pdf appears twice: first
    // admitted as a file, later turned down as a page because of its extension.
    EXPECT_EQ(ReadFile(every), offers.toUtf8());
    // The same decisions once each, in the order they first came, with the first page and the
    // number of offers.
    const QString rows = QStringLiteral("admitted\t\t%1\t%1\t\t1\n"
                                        "file admitted\t\t%1f.pdf\t%1f.pdf\t%1\t1\n"
                                        "admitted\t\ta.html\t%1a.html\t%1\t1\n"
                                        "duplicate\t\ta.html\t%1a.html\t%1\t2\n"
                                        "ignored extension\tcss\tx.css\t%1x.css\t%1\t1\n"
                                        "ignored extension\tpdf\tf.pdf\t%1f.pdf\t%1\t1\n"
                                        "duplicate\t\t/\t%1\t%1a.html\t1\n")
                             .arg(home);
    // Eight offers become seven rows. The repeated a.html was a duplicate once on the start page
    // and once on a.html itself; these merge into one row with a count of 2 that names the start
    // page. The page is thus not part of what makes two decisions equal.
    EXPECT_EQ(ReadFile(distinct), rows.toUtf8());
    // The lists are those of a crawl that records nothing.
    const CliRun plain = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                                 QStringLiteral("--ext"), QStringLiteral("pdf"), home});
    EXPECT_EQ(run.out, plain.out);
}

// Output paths are tried out before any crawling, so that a long run does not end with nowhere to
// put its result.
TEST(CliCrawl, ListFilesAreCheckedBeforeTheFirstRequest) {
    TestServer server;
    // The page exists and has a link, so a crawl that did start would work and show up in the hit
    // count at the end.
    server.page(QStringLiteral("/"), QStringLiteral("<a href=\"a.pdf\">a</a>"));
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/list.txt"));
    struct Case {
        QStringList arguments;
        QString message;
    };
    // In the case with --decisions - alone, the clash comes from the default: with no --file-list
    // given, the file list itself goes to standard output.
    const Case cases[] = {
        {{QStringLiteral("--file-list"), missing},
         QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(missing)},
        {{QStringLiteral("--decisions"), missing},
         QStringLiteral("Cannot create file \"%1\"").arg(missing)},
        {{QStringLiteral("--url-list"), dir.path()},
         QStringLiteral("Cannot write file \"%1\". Is a directory").arg(dir.path())},
        {{QStringLiteral("--file-list"), QStringLiteral("")},
         QStringLiteral("Option --file-list needs a file name")},
        // Two lists on standard output would run into each other.
        {{QStringLiteral("--decisions"), QStringLiteral("-")},
         QStringLiteral("the File List and --decisions - cannot both go to standard output")},
        {{QStringLiteral("--url-list"), QStringLiteral("-"), QStringLiteral("--file-list"),
          QStringLiteral("-")},
         QStringLiteral("--file-list - and --url-list - cannot both go to standard output")},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(
            QStringList{QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf")} +
            c.arguments + QStringList{server.url(QStringLiteral("/"))});
        EXPECT_EQ(run.exitCode, 2) << c.message.toStdString();
        // The message has to come first and the usage text after it, hence startsWith here and
        // contains below.
        EXPECT_TRUE(run.err.startsWith(c.message.toUtf8())) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage: pellucor-cli crawl"));
    }
    EXPECT_EQ(server.hits(QStringLiteral("/")), 0);
    EXPECT_TRUE(Entries(dir.path()).isEmpty()); // the check leaves nothing behind
}

// A start address that comes in part counts as loaded for finding links but as failed for the
// status. The second run gets the same status from one good start address and one missing one.
TEST(CliCrawl, AStartPageCutOffPartWayIsLoadedWithAnError) {
    TestServer server;
    // Promises more than it sends, then ends the connection.
    server.route(QStringLiteral("/"), [](const httplib::Request &, httplib::Response &r) {
        // The provider is called again until 1000 bytes are sent. The first call, at offset 0,
        // sends the 21 bytes of the link; the next comes at offset 21 and returns false, which
        // closes the connection 979 bytes short.
        r.set_content_provider(1000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink &sink) {
                                   if (offset > 0)
                                       return false; // drops the connection
                                   return sink.write("<a href=\"a.pdf\">a</a>", 21);
                               });
    });
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(3000, 'P'),
                 QStringLiteral("application/pdf"));
    server.page(QStringLiteral("/b.html"), QStringLiteral("<a href=\"a.pdf\">a</a>"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));

    // Its text was scanned and its file downloaded; the status says a request failed.
    CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                         QStringLiteral("pdf"), QStringLiteral("--download"), out,
                         server.url(QStringLiteral("/"))});
    // The status is 3 and not 4 because some of the page did arrive and could be used.
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/a.pdf")) + QStringLiteral("\n")).toUtf8());
    // The broken page does not hold back the download: the file it links to arrives whole.
    EXPECT_EQ(ReadFile(out + QStringLiteral("/a.pdf")), QByteArray(3000, 'P'));
    EXPECT_TRUE(run.err.startsWith("Start addresses not loaded in full: 1 of 1.\n"))
        << run.err.toStdString();

    // One start address that failed outright among others that came is a failed request too;
    // a page found on the way that fails is reported but fails nothing (see above).
    run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                  QStringLiteral("pdf"), server.url(QStringLiteral("/b.html")),
                  server.url(QStringLiteral("/gone.html"))});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/a.pdf")) + QStringLiteral("\n")).toUtf8());
    // The exact match shows that in quiet mode the missing address gets no line of its own, just
    // its place in the count.
    EXPECT_EQ(run.err, QByteArray("Start addresses not loaded in full: 1 of 2.\n"));
}
