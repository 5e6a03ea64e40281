/*
 * Checks the report of sizes and types that probe prints, against a local server whose addresses
 * answer in different ways: with a length, only to GET, without a length, and with 404. The list
 * is fed through standard input and names one address twice. The same run is made with one and
 * with three connections and must print the same text. The server's counters are read after both
 * runs, so they hold the sum of the two.
 */
#include "cli_process.h"
#include "core/text/list_file.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor::test;
using pellucor::EncodeListFile;

TEST(CliProbe, SizesAndTypesOfAListInItsOrderWithTheTotal) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(1234, 'a'),
                 QStringLiteral("application/pdf"));
    // Atomic because the handler increments it on a server thread while the test reads it on its
    // own.
    std::atomic<int> refusedHeads{0};
    server.route(QStringLiteral("/nohead.zip"),
                 [&refusedHeads](const httplib::Request &request, httplib::Response &response) {
                     if (request.method == "HEAD") {
                         ++refusedHeads;
                         response.status = 405;
                         return;
                     }
                     response.set_content(std::string(5000, 'z'), "application/zip");
                 });
    server.route(
        QStringLiteral("/chunked.bin"), [](const httplib::Request &, httplib::Response &response) {
            // A chunked answer carries no Content-Length, hence the "?" in the report. The type is
            // printed without its "; charset=binary" parameter.
            response.set_chunked_content_provider("application/octet-stream; charset=binary",
                                                  [](size_t, httplib::DataSink &sink) {
                                                      sink.write("0123456789", 10);
                                                      sink.done();
                                                      return true;
                                                  });
        });
    const QString a = server.url(QStringLiteral("/a.pdf"));
    const QString nohead = server.url(QStringLiteral("/nohead.zip"));
    const QString chunked = server.url(QStringLiteral("/chunked.bin"));
    const QString gone = server.url(QStringLiteral("/gone.pdf"));

    for (const char *connections : {"1", "3"}) {
        const CliRun run = RunCli({QStringLiteral("probe"), QStringLiteral("--connections"),
                                   QString::fromLatin1(connections), QStringLiteral("-")},
                                  EncodeListFile({a, nohead, chunked, gone, a}));
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        // The repeated address gives one line, so the total speaks of 4 files. The two known sizes
        // add up to 1234 + 5000 = 6234.
        EXPECT_EQ(run.out,
                  QStringLiteral("1234\tapplication/pdf\t%1\n"
                                 "5000\tapplication/zip\t%2\n"
                                 "?\tapplication/octet-stream\t%3\n"
                                 "?\terror: HTTP/1.1 404 Not Found\t%4\n"
                                 "Total: 6234 bytes (6.2 kB) in 2 of 4 files; 1 of unknown size, "
                                 "1 could not be asked\n")
                      .arg(a, nohead, chunked, gone)
                      .toUtf8())
            << connections;
    }
    // One refused HEAD in each of the two runs.
    EXPECT_EQ(refusedHeads, 2);
    // The fallback GET ends after the headers: the body is never fetched whole.
    EXPECT_EQ(server.hits(QStringLiteral("/a.pdf")), 2);
}
