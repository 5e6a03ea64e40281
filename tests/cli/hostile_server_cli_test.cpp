// A crawl through a site whose pages misbehave in every way at once: the run goes on past each
// of them, says why each was not loaded, and still finds the files of the pages that work.

#include "cli_process.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <QElapsedTimer>

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

using namespace pellucor::test;

namespace {

// A gzip stream of many zero bytes, compressed as the client asks for more.
class GzipZeros {
public:
    GzipZeros() { deflateInit2(&m_stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY); }
    ~GzipZeros() { deflateEnd(&m_stream); }
    // Never empty: deflate holds back its output for megabytes of zeros, and an empty chunk
    // would end the body.
    QByteArray next() {
        static const QByteArray zeros(1 << 20, '\0');
        QByteArray out;
        char buffer[16384];
        while (out.isEmpty()) {
            m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            m_stream.avail_in = uInt(zeros.size());
            do {
                m_stream.next_out = reinterpret_cast<Bytef *>(buffer);
                m_stream.avail_out = sizeof buffer;
                deflate(&m_stream, Z_NO_FLUSH);
                out.append(buffer, qsizetype(sizeof buffer - m_stream.avail_out));
            } while (m_stream.avail_out == 0);
        }
        return out;
    }

private:
    z_stream m_stream{};
};

} // namespace

TEST(CliHostileServer, ACrawlGoesOnPastEveryMisbehavingPage) {
    TestServer server;
    const QStringList hostile = {QStringLiteral("/bomb.html"),  QStringLiteral("/huge.html"),
                                 QStringLiteral("/drip.html"),  QStringLiteral("/silent.html"),
                                 QStringLiteral("/loop.html"),  QStringLiteral("/to-file.html"),
                                 QStringLiteral("/short.html"), QStringLiteral("/gone.html")};
    QString start = QStringLiteral("<html><body>\n");
    for (const QString &path : hostile)
        start += QStringLiteral("<a href=\"%1\">x</a>\n").arg(path);
    start += QStringLiteral("<a href=\"/good.html\">good</a></body></html>\n");
    server.page(QStringLiteral("/"), start);
    server.page(QStringLiteral("/good.html"),
                QStringLiteral("<a href=\"/files/one.pdf\">one</a> <a href=\"/last.html\">l</a>"));
    server.page(QStringLiteral("/last.html"), QStringLiteral("<a href=\"/files/two.pdf\">two</a>"));

    // An endless gzip stream of zeros: it would expand past any memory there is.
    server.route(QStringLiteral("/bomb.html"), [](const httplib::Request &, httplib::Response &r) {
        r.set_header("Content-Encoding", "gzip");
        auto zeros = std::make_shared<GzipZeros>();
        r.set_chunked_content_provider(
            "application/octet-stream", [zeros](size_t, httplib::DataSink &sink) {
                const QByteArray piece = zeros->next();
                return sink.write(piece.constData(), size_t(piece.size()));
            });
    });
    // An endless page of text.
    server.route(QStringLiteral("/huge.html"), [](const httplib::Request &, httplib::Response &r) {
        r.set_chunked_content_provider("application/octet-stream",
                                       [](size_t, httplib::DataSink &sink) {
                                           static const QByteArray text(1 << 16, 'a');
                                           return sink.write(text.constData(), size_t(text.size()));
                                       });
    });
    server.slow(QStringLiteral("/drip.html"), 100, 1, 2500);
    server.delayed(QStringLiteral("/silent.html"), 60000, "never");
    server.redirect(QStringLiteral("/loop.html"), QStringLiteral("/loop.html"));
    server.redirect(QStringLiteral("/to-file.html"), QStringLiteral("file:///etc/passwd"));
    // Promises more than it sends, then ends the connection.
    server.route(QStringLiteral("/short.html"), [](const httplib::Request &, httplib::Response &r) {
        r.set_content_provider(1000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink &sink) {
                                   if (offset > 0)
                                       return false; // drops the connection
                                   return sink.write("<a href=\"/files/short.pdf\">s</a>", 32);
                               });
    });
    server.route(QStringLiteral("/gone.html"), [](const httplib::Request &, httplib::Response &r) {
        r.status = 410;
        r.set_content("gone", "text/html");
    });

    QElapsedTimer clock;
    clock.start();
    const CliRun run =
        RunCli({QStringLiteral("crawl"), QStringLiteral("--response-timeout"),
                QStringLiteral("1200"), QStringLiteral("--connect-timeout"), QStringLiteral("2000"),
                QStringLiteral("--max-page-size"), QStringLiteral("1048576"),
                QStringLiteral("--connections"), QStringLiteral("2"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), server.url(QStringLiteral("/"))});
    const std::string err = run.err.toStdString();

    EXPECT_EQ(run.exitCode, 0) << err;
    EXPECT_LT(clock.elapsed(), 60000);
    // Every file of the working pages, in the order the crawl met them. The cut page was
    // scanned as far as it got.
    EXPECT_EQ(run.out, (server.url(QStringLiteral("/files/short.pdf")) + QStringLiteral("\n") +
                        server.url(QStringLiteral("/files/one.pdf")) + QStringLiteral("\n") +
                        server.url(QStringLiteral("/files/two.pdf")) + QStringLiteral("\n"))
                           .toUtf8())
        << err;
    // A page past the size limit is no failure: it is cut and scanned as far as it got.
    for (const char *path : {"/bomb.html", "/huge.html"}) {
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("Cut at 1048576 bytes and scanned as far as it got: %1\n")
                .arg(server.url(QString::fromLatin1(path)))
                .toUtf8()))
            << path << "\n"
            << err;
    }
    const std::pair<const char *, QString> reported[] = {
        {"/drip.html", QStringLiteral("Read timed out.")},
        {"/silent.html", QStringLiteral("Read timed out.")},
        {"/loop.html", QStringLiteral("Maximum number of redirects exceeded (9).")},
        {"/to-file.html", QStringLiteral("Redirect to an unsupported address: file:///etc/passwd")},
        {"/short.html", QStringLiteral("transfer closed with")},
        {"/gone.html", QStringLiteral("HTTP/1.1 410 Gone")},
    };
    for (const auto &[path, message] : reported) {
        EXPECT_TRUE(run.err.contains(QStringLiteral("Not loaded: %1: %2")
                                         .arg(server.url(QString::fromLatin1(path)), message)
                                         .toUtf8()))
            << path << "\n"
            << err;
    }
    EXPECT_TRUE(run.err.contains("Pages not loaded: 6 | Pages cut at the size limit: 2")) << err;
}
