/*
 * Posts forms through PostFormFields to local test servers and checks the encoded body, the
 * returned text and the failure raised. The fixture's recording route copies a request into one
 * shared record on the server's side, and the test takes a copy back once the post has returned,
 * both under the same mutex. The extra CA file is a setting shared beyond one test, so the fixture
 * saves it, swaps in the test CA and restores the old value at the end. Failures are observed
 * either as message text alone or as the kind and message of an HttpError.
 */
#include "core/error.h"
#include "core/net/form_post.h"
#include "core/net/http_client.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

using namespace pellucor;
using pellucor::test::TestServer;

namespace {

constexpr int kTimeoutMs = 3000;

// What a form route saw of the last post.
struct SeenPost {
    std::string method;
    std::string body;
    std::string contentType;
    std::string connection;
    // Starts as true so that the test for a missing header passes only when a route has really run
    // and stored false.
    bool hadUserAgent = true;
    std::string name; // the "name" parameter as the server decoded it
};

// Trusts the test CA for the length of one test, as the program trusts its configured CA.
class FormPost : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value must be read before the next line overwrites it, or TearDown would have
        // nothing to restore.
        m_savedCa = NetSettings::extraCaFile();
        NetSettings::setExtraCaFile(pellucor::test::TestCertificates::get().caFile);
    }
    void TearDown() override { NetSettings::setExtraCaFile(m_savedCa); }

    // A route that records the post and answers with status and body.
    void formRoute(TestServer &server, const QString &path, int status, const std::string &body) {
        // The handler outlives this call, so status and body are captured by copy. It also keeps a
        // pointer to the fixture, so the server has to be destroyed first; servers declared in a
        // test body are.
        server.route(path, [this, status, body](const httplib::Request &request,
                                                httplib::Response &response) {
            std::lock_guard lock(m_mutex);
            m_seen.method = request.method;
            m_seen.body = request.body;
            m_seen.contentType = request.get_header_value("Content-Type");
            m_seen.connection = request.get_header_value("Connection");
            m_seen.hadUserAgent = request.has_header("User-Agent");
            m_seen.name = request.get_param_value("name");
            response.status = status;
            response.set_content(body, "text/plain; charset=utf-8");
        });
    }
    SeenPost seen() {
        // Returns a copy made under the lock, so a later request cannot change what the test is
        // comparing.
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // The message PostFormFields raised, or "(returned)" when it did not raise.
    static QString RaisedBy(const QString &url, int timeoutMs = kTimeoutMs) {
        // An exception of a type other than Error is not caught here and fails the test by
        // escaping from it.
        try {
            PostFormFields(url, {QStringLiteral("cmd=check")}, timeoutMs);
        } catch (const Error &error) {
            return error.message();
        }
        return QStringLiteral("(returned)");
    }

private:
    QString m_savedCa;
    std::mutex m_mutex;
    SeenPost m_seen;
};

} // namespace

TEST_F(FormPost, SendsTheFieldsInOrderAsAUtf8FormOverBothSchemes) {
    const QStringList fields = {
        QStringLiteral("cmd=check"),
        QStringLiteral("appname=Pellucor 1.5"),
        QStringLiteral("os=Linux (Version 6.1, Build 0, 64-bit Edition)"),
        QStringLiteral("guid="),
        QStringLiteral("name=\u00e7a\u011f & x=y+z"), // "=" after the first is part of the value
        QStringLiteral("bare"),
    };
    // A field is split at its first "=" and the two sides are encoded apart. In "name", the
    // letters become their UTF-8 bytes (%C3%A7, %C4%9F), spaces become "+", and the literal "&",
    // "=" and "+" become %26, %3D and %2B. "guid=" keeps its "=" with an empty value, while "bare"
    // gets none.
    const QByteArray expectedBody =
        "cmd=check&appname=Pellucor+1.5&os=Linux+%28Version+6.1%2C+Build+0%2C+64-bit+Edition%29"
        "&guid=&name=%C3%A7a%C4%9F+%26+x%3Dy%2Bz&bare";
    // Checking the encoder alone first tells an encoding mistake from one made in sending.
    EXPECT_EQ(EncodeFormFields(fields), expectedBody);

    for (const auto scheme : {TestServer::Scheme::Http, TestServer::Scheme::Https}) {
        const bool secure = scheme == TestServer::Scheme::Https;
        SCOPED_TRACE(secure ? "https" : "http");
        TestServer server(scheme);
        formRoute(server, QStringLiteral("/php/check2.php"), 200,
                  "<version>1.6</version>\r\nS\xC3\xBCr\xC3\xBCm");

        const QString answer =
            PostFormFields(server.url(QStringLiteral("/php/check2.php")), fields, kTimeoutMs);
        EXPECT_EQ(answer, QStringLiteral("<version>1.6</version>\r\nS\u00fcr\u00fcm"));

        const SeenPost post = seen();
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(QByteArray::fromStdString(post.body), expectedBody);
        // The plain letter a is written \x61 because a hex escape swallows the hex digits after
        // it: "\xA7a" would be read as one character.
        EXPECT_EQ(post.name, "\xC3\xA7\x61\xC4\x9F & x=y+z");
        // Compared by prefix, so a charset parameter after the media type is accepted.
        EXPECT_TRUE(QString::fromStdString(post.contentType)
                        .startsWith(QLatin1String("application/x-www-form-urlencoded")))
            << post.contentType;
        EXPECT_FALSE(post.hadUserAgent);
        // httplib gives an empty string for a header that is absent, so the plain post is expected
        // to send no Connection header.
        EXPECT_EQ(post.connection, secure ? "close" : "");
    }
}

TEST_F(FormPost, HttpsReturnsEveryBodyWhilePlainHttpRaisesOutsideSuccess) {
    struct Case {
        TestServer::Scheme scheme;
        int status;
        bool raises;
    };
    // 204 shows that plain HTTP accepts success codes besides 200. The 302 here comes from a route
    // that sets no Location, and plain HTTP raises for it all the same.
    const Case cases[] = {
        {TestServer::Scheme::Https, 200, false}, {TestServer::Scheme::Https, 404, false},
        {TestServer::Scheme::Https, 500, false}, {TestServer::Scheme::Http, 200, false},
        {TestServer::Scheme::Http, 204, false},  {TestServer::Scheme::Http, 302, true},
        {TestServer::Scheme::Http, 404, true},   {TestServer::Scheme::Http, 500, true},
    };
    for (const Case &c : cases) {
        const bool secure = c.scheme == TestServer::Scheme::Https;
        SCOPED_TRACE((secure ? "https " : "http ") + std::to_string(c.status));
        TestServer server(c.scheme);
        // A 204 answer carries no body by the HTTP standard, so the expected text is empty for
        // that case.
        const std::string body = c.status == 204 ? "" : "ERROR: status " + std::to_string(c.status);
        formRoute(server, QStringLiteral("/form"), c.status, body);
        const QString url = server.url(QStringLiteral("/form"));
        if (c.raises) {
            const QString message = RaisedBy(url);
            EXPECT_NE(message, QStringLiteral("(returned)"));
            EXPECT_TRUE(message.contains(QString::number(c.status))) << message.toStdString();
        } else {
            EXPECT_EQ(PostFormFields(url, {QStringLiteral("cmd=check")}, kTimeoutMs),
                      QString::fromStdString(body));
        }
    }
}

TEST_F(FormPost, TransportFailuresRaise) {
    // Refused: a port nothing listens on any more.
    QString refusedUrl;
    {
        // The server lives just long enough to be given a port; leaving the block destroys it and
        // the saved URL then points at a closed port.
        TestServer gone;
        refusedUrl = gone.url(QStringLiteral("/form"));
    }
    EXPECT_NE(RaisedBy(refusedUrl), QStringLiteral("(returned)"));

    // Closed without an answer.
    pellucor::test::ClosingServer closing;
    EXPECT_EQ(RaisedBy(closing.url()), QStringLiteral("Connection Closed Gracefully."));

    // A connection that never completes ends at the time-out.
    pellucor::test::StalledListener stalled;
    EXPECT_NE(RaisedBy(stalled.url(), 300), QStringLiteral("(returned)"));

    // An answer slower than the time-out, on both schemes.
    for (const auto scheme : {TestServer::Scheme::Http, TestServer::Scheme::Https}) {
        TestServer slow(scheme);
        // The delay is six times the time-out used below, so the answer cannot win the race even
        // on a slow machine.
        slow.delayed(QStringLiteral("/slow"), 30000, "<result>1</result>");
        // Long enough for a TLS handshake on a loaded machine under the sanitizers, where
        // 1.5 s was once too short and the handshake itself timed out.
        EXPECT_EQ(RaisedBy(slow.url(QStringLiteral("/slow")), 5000),
                  QStringLiteral("Read timed out."));
    }

    // Not an http or https address.
    EXPECT_NE(RaisedBy(QStringLiteral("ftp://127.0.0.1/form")), QStringLiteral("(returned)"));
}

TEST_F(FormPost, HttpsVerifiesTheServerAgainstTheTrustedRoots) {
    TestServer server(TestServer::Scheme::Https);
    formRoute(server, QStringLiteral("/form"), 200, "fine");
    // This post proves that the route and certificate work while the CA is trusted, and it is the
    // one hit counted at the end. Its empty field list also shows that a form without fields can
    // be posted.
    EXPECT_EQ(PostFormFields(server.localhostUrl(QStringLiteral("/form")), {}, kTimeoutMs),
              QStringLiteral("fine"));

    // The system's roots alone do not know the test CA: the post must not get through.
    NetSettings::setExtraCaFile(QString());
    EXPECT_NE(RaisedBy(server.url(QStringLiteral("/form"))), QStringLiteral("(returned)"));
    // Still 1 after the second post: the handshake failed before a request could reach the route.
    EXPECT_EQ(server.hits(QStringLiteral("/form")), 1);
}

namespace {

// The kind of failure PostFormFields raised, or None with "(returned)" when it did not raise.
struct Raised {
    HttpFailure failure = HttpFailure::None;
    QString message = QStringLiteral("(returned)");
};

// Catches HttpError alone, so a failure raised as another type escapes and fails the test instead
// of passing for a kind.
Raised RaisedKind(const QString &url, int timeoutMs = kTimeoutMs) {
    try {
        PostFormFields(url, {QStringLiteral("cmd=check")}, timeoutMs);
    } catch (const HttpError &error) {
        return {error.failure(), error.message()};
    }
    // Empty braces take the defaults of Raised, which stand for a post that returned normally.
    return {};
}

} // namespace

TEST_F(FormPost, EachFailureCarriesTheKindAGetWouldHave) {
    // All servers are set up ahead of the table because its rows hold their URLs; apart from the
    // deliberately closed one, they must stay alive until the loop is done.
    QString refusedUrl;
    {
        TestServer gone;
        refusedUrl = gone.url(QStringLiteral("/form"));
    }
    pellucor::test::ClosingServer closing;
    pellucor::test::StalledListener stalled;
    TestServer slow(TestServer::Scheme::Https);
    slow.delayed(QStringLiteral("/slow"), 5000, "late");
    TestServer plain;
    formRoute(plain, QStringLiteral("/missing"), 404, "no such form");
    TestServer huge(TestServer::Scheme::Https);
    // Five MiB has to be more than PostFormFields accepts from a server, since the row for it
    // expects the Write failure.
    huge.bytes(QStringLiteral("/huge"), QByteArray(5 * 1024 * 1024, 'x'),
               QStringLiteral("text/plain"));

    struct Case {
        const char *name;
        QString url;
        HttpFailure failure;
        // Rows that leave this out wait 3000 ms; the two that are meant to time out set shorter
        // limits.
        int timeoutMs = kTimeoutMs;
    };
    const Case cases[] = {
        {.name = "refused", .url = refusedUrl, .failure = HttpFailure::Connect},
        {.name = "connection never completes",
         .url = stalled.url(),
         .failure = HttpFailure::Connect,
         .timeoutMs = 300},
        {.name = "closed without an answer",
         .url = closing.url(),
         .failure = HttpFailure::ClosedGracefully},
        {.name = "answer slower than the time-out",
         .url = slow.url(QStringLiteral("/slow")),
         .failure = HttpFailure::ReadTimeout,
         .timeoutMs = 1500},
        {.name = "plain error status",
         .url = plain.url(QStringLiteral("/missing")),
         .failure = HttpFailure::HttpStatus},
        {.name = "answer past the cap",
         .url = huge.url(QStringLiteral("/huge")),
         .failure = HttpFailure::Write},
        {.name = "not http",
         .url = QStringLiteral("ftp://127.0.0.1/form"),
         .failure = HttpFailure::InvalidUrl},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Raised raised = RaisedKind(c.url, c.timeoutMs);
        EXPECT_EQ(raised.failure, c.failure) << raised.message.toStdString();
        EXPECT_FALSE(raised.message.isEmpty());
    }

    // A server the trusted roots do not vouch for.
    TestServer untrusted(TestServer::Scheme::Https);
    formRoute(untrusted, QStringLiteral("/form"), 200, "fine");
    // Has to come after the loop: the slow and huge servers above use HTTPS and would fail as Tls
    // too once the test CA is gone. TearDown restores the setting.
    NetSettings::setExtraCaFile(QString());
    EXPECT_EQ(RaisedKind(untrusted.url(QStringLiteral("/form"))).failure, HttpFailure::Tls);
}

TEST_F(FormPost, HttpsFollowsRedirectsToHttpsOnlyAndPlainHttpFollowsNone) {
    // Where a redirect of each status leads a secure post: 301, 302 and 303 on to a GET,
    // 307 and 308 on to the same post again.
    struct Case {
        int status;
        std::string method;
    };
    const Case cases[] = {{301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        TestServer server(TestServer::Scheme::Https);
        server.redirect(QStringLiteral("/moved"), server.url(QStringLiteral("/form")), c.status);
        formRoute(server, QStringLiteral("/form"), 200, "arrived");
        EXPECT_EQ(PostFormFields(server.url(QStringLiteral("/moved")), {QStringLiteral("name=x y")},
                                 kTimeoutMs),
                  QStringLiteral("arrived"));
        // The record describes the request that reached /form, since /moved is set up through
        // redirect and does not write to it.
        const SeenPost post = seen();
        EXPECT_EQ(post.method, c.method);
        // For 307 and 308 the encoded body must arrive again, "name=x y" as "name=x+y"; after the
        // switch to GET there must be none.
        EXPECT_EQ(post.body, c.method == "POST" ? "name=x+y" : "");
    }

    // Never down to plain HTTP, and never a redirect of a plain post.
    TestServer plainTarget;
    formRoute(plainTarget, QStringLiteral("/form"), 200, "must not be reached");
    TestServer secure(TestServer::Scheme::Https);
    secure.redirect(QStringLiteral("/down"), plainTarget.url(QStringLiteral("/form")), 302);
    // The refused step down is reported as a bad address, whereas the plain redirect below
    // surfaces as its own status, 307.
    EXPECT_EQ(RaisedKind(secure.url(QStringLiteral("/down"))).failure, HttpFailure::InvalidUrl);
    TestServer plain;
    plain.redirect(QStringLiteral("/moved"), plainTarget.url(QStringLiteral("/form")), 307);
    EXPECT_EQ(RaisedKind(plain.url(QStringLiteral("/moved"))).failure, HttpFailure::HttpStatus);
    // The error kinds alone would not prove that the target was left alone; the hit count does,
    // for both redirects at once.
    EXPECT_EQ(plainTarget.hits(QStringLiteral("/form")), 0);

    // A secure redirect that names no new address is an answer like any other.
    secure.route(QStringLiteral("/nowhere"),
                 [](const httplib::Request &, httplib::Response &response) {
                     response.status = 302;
                     response.set_content("moved, but not saying where", "text/plain");
                 });
    EXPECT_EQ(PostFormFields(secure.url(QStringLiteral("/nowhere")), {}, kTimeoutMs),
              QStringLiteral("moved, but not saying where"));
}
