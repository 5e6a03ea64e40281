/*
 * Checks the address rule, the layout of a feedback post and the reading of its reply as plain
 * functions, then sends real posts to servers on loopback. PostFeedback takes the function that
 * posts as an argument, so a test can hand it PostFormFields or a wrapper that notes each URL. It
 * tries HTTPS, then HTTP, and gives an empty string when both fail. The fixture records what
 * reaches the service under a mutex, since the handlers run on server threads. It also sets the
 * process-wide CA file for the test certificate and puts the old one back afterwards.
 */
#include "core/error.h"
#include "core/feedback/email_check.h"
#include "core/feedback/feedback_request.h"
#include "core/net/form_post.h"
#include "core/net/http_client.h"
#include "support/qt_printers.h"
#include "support/test_server.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

using namespace pellucor;
using pellucor::test::ClosingServer;
using pellucor::test::TestServer;

namespace {

// The address rule as first written, with its two overlapping runs at the end: the reference
// the linear form is checked against.
bool LiteralEmailRule(const QString &text) {
    // The last two runs can share the same characters, so a long text that fails makes the engine
    // try many splits. Here "$" also matches before a final newline, which IsValidEmail must
    // refuse. The random texts contain no newline, so the two rules can be compared on them.
    static const QRegularExpression literal(
        QStringLiteral(R"(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$)"));
    return literal.match(text).hasMatch();
}

} // namespace

TEST(IsValidEmail, AcceptsOnlyPlainAddresses) {
    struct Case {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        {"user@example.com", true},
        {"first.last+tag@mail.example.org", true},
        {"a_b-c@x-y.z9", true},
        {"user@example", false},      // no dot after the at sign
        {"user@example.com-", false}, // ends in a hyphen
        {"user@example.com.", false}, // ends in a dot
        {"user@.example.com", false}, // nothing between @ and the dot
        {"us er@example.com", false},
        {"user@@example.com", false},
        {"@example.com", false},
        {"", false},
        {"j\xC3\xB6rg@example.com", false}, // a letter outside A to Z
        {"user@example.com\n", false},
        {"user@ex_ample.com", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(IsValidEmail, AgreesWithTheRuleAsFirstWritten) {
    // Short random texts over the characters that matter decide alike under both patterns.
    const QString alphabet = QStringLiteral("aZ9_.+-@");
    // The fixed seed gives the same texts in each run, so a mismatch can be reproduced.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = random.bounded(1, 10);
        for (int k = 0; k < length; ++k)
            text += alphabet.at(random.bounded(int(alphabet.size())));
        ASSERT_EQ(IsValidEmail(text), LiteralEmailRule(text)) << text.toStdString();
    }
}

TEST(FeedbackRequest, BuildsTheFieldsInTheServicesOrder) {
    // The mood comes first, then a lone carriage return, then the text trimmed at both ends with
    // its inner line breaks kept. Without a mood the separator is left out too.
    EXPECT_EQ(FeedbackText(FeedbackMood::Dislike, QStringLiteral("slow")),
              QStringLiteral("I dislike it!\rslow"));
    EXPECT_EQ(FeedbackText(FeedbackMood::Like, QStringLiteral("\r\n  two\r\nlines \t\r\n")),
              QStringLiteral("I like it!\rtwo\r\nlines"));
    EXPECT_EQ(FeedbackText(FeedbackMood::None, QStringLiteral(" fine ")), QStringLiteral("fine"));

    // The fields are still unencoded here, blanks included; the tests below compare the posted
    // body with EncodeFormFields of such a list. The address is trimmed.
    EXPECT_EQ(
        FeedbackFields(QStringLiteral("KESTRIX - Pellucor"), QStringLiteral("1.5"),
                       QStringLiteral("text"), QStringLiteral("  a@b.cd ")),
        (QStringList{QStringLiteral("cmd=feedback"), QStringLiteral("appname=KESTRIX - Pellucor"),
                     QStringLiteral("version=1.5"), QStringLiteral("feedback=text"),
                     QStringLiteral("email=a@b.cd")}));
    // An address of blanks sends no email field.
    EXPECT_EQ(FeedbackFields(QStringLiteral("A - B"), QStringLiteral("1.0"), QStringLiteral("t"),
                             QStringLiteral(" \t "))
                  .size(),
              4);
}

TEST(FeedbackRequest, OnlyOkMeansReceived) {
    struct Case {
        const char *response;
        bool received;
    };
    // White space around the answer is ignored, but the rest must be exactly OK in capitals, so a
    // page that merely contains the word doesn't count.
    const Case cases[] = {
        {"OK", true},  {"OK\r\n", true}, {"  OK \n", true}, {"ok", false},
        {"Ok", false}, {"", false},      {"OK!", false},    {"<html>OK</html>", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsFeedbackReceived(QString::fromUtf8(c.response)), c.received) << c.response;
}

// The feedback service on loopback: records every post it receives and answers as told.
class FeedbackService : public ::testing::Test {
protected:
    struct Received {
        std::string body;
        std::string connection;
    };

    void SetUp() override {
        m_savedCa = NetSettings::extraCaFile();
        NetSettings::setExtraCaFile(pellucor::test::TestCertificates::get().caFile);
    }
    void TearDown() override { NetSettings::setExtraCaFile(m_savedCa); }

    // Status and answer are captured by value because the handler runs after this call has
    // returned. It also uses the fixture, which outlives the servers, as they are local to each
    // test body.
    void serve(TestServer &server, int status, const std::string &answer) {
        server.route(
            QStringLiteral("/php/feedback.php"),
            [this, status, answer](const httplib::Request &request, httplib::Response &response) {
                std::lock_guard lock(m_mutex);
                m_received.push_back({request.body, request.get_header_value("Connection")});
                response.status = status;
                response.set_content(answer, "text/plain");
            });
    }
    // Returns a copy made under the lock, so a test can go through it while the server is still
    // running.
    std::vector<Received> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    static QString hostOf(const TestServer &server) {
        return QStringLiteral("127.0.0.1:%1").arg(server.port());
    }

    QStringList fields{QStringLiteral("cmd=feedback"), QStringLiteral("feedback=I like it!\rgood")};

private:
    QString m_savedCa;
    std::mutex m_mutex;
    std::vector<Received> m_received;
};

TEST_F(FeedbackService, PostsOverHttpsWithConnectionClose) {
    TestServer server(TestServer::Scheme::Https);
    serve(server, 200, "OK\r\n");
    // The answer comes back untrimmed, line break included. Judging it is left to
    // IsFeedbackReceived.
    EXPECT_EQ(PostFeedback(hostOf(server), fields, &PostFormFields), QStringLiteral("OK\r\n"));
    const auto posts = received();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].connection, "close");
    EXPECT_EQ(QByteArray::fromStdString(posts[0].body), EncodeFormFields(fields));
}

TEST_F(FeedbackService, FallsBackToHttpWhenHttpsFails) {
    // A plain HTTP service: the HTTPS attempt fails its handshake, the HTTP one goes through.
    TestServer server;
    serve(server, 200, "OK");
    QStringList tried;
    // Passes each call on to the real poster, so the test sees the order of the attempts and their
    // timeout while the network traffic stays real.
    const FormPoster watched = [&tried](const QString &url, const QStringList &f, int timeout) {
        tried.append(url);
        EXPECT_EQ(timeout, kFeedbackTimeoutMs);
        return PostFormFields(url, f, timeout);
    };
    EXPECT_EQ(PostFeedback(hostOf(server), fields, watched), QStringLiteral("OK"));
    EXPECT_EQ(tried,
              (QStringList{QStringLiteral("https://%1/php/feedback.php").arg(hostOf(server)),
                           QStringLiteral("http://%1/php/feedback.php").arg(hostOf(server))}));
    // Two attempts but one recorded post: the HTTPS one fails in the handshake, before any request
    // reaches the handler.
    const auto posts = received();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(QByteArray::fromStdString(posts[0].body), EncodeFormFields(fields));
}

TEST_F(FeedbackService, AnswersEmptyWhenNeitherSchemeGetsThrough) {
    // An error page over plain HTTP is a failure too.
    TestServer errorPage;
    serve(errorPage, 500, "<html><body>Internal error</body></html>");
    // HTTPS fails in the handshake and HTTP with status 500. The error page must not come back as
    // if it were the service's answer.
    EXPECT_EQ(PostFeedback(hostOf(errorPage), fields, &PostFormFields), QString());

    // Accepts connections but gives no HTTP answer, so both attempts fail below the level of a
    // status code.
    ClosingServer silent;
    const QString silentHost = QUrl(silent.url()).authority();
    EXPECT_EQ(PostFeedback(silentHost, fields, &PostFormFields), QString());
}
