#include "core/net/http_client.h"
#include "core/net/sign_in_book.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <httplib.h>

using namespace pellucor;
using namespace pellucor::test;

namespace {

QString Header(const httplib::Request &request, const char *name) {
    return QString::fromStdString(request.get_header_value(name));
}

QByteArray Md5(const QString &text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
}

// Answers with the Authorization it was sent, and challenges a request without one, as a site
// behind a sign-in does (Basic, or Digest checked for user "user" and password "pw").
void Echo(TestServer &server, const QString &path, bool digest = false) {
    server.route(path, [digest](const httplib::Request &request, httplib::Response &response) {
        const QString authorization = Header(request, "Authorization");
        if (authorization.isEmpty()) {
            response.status = 401;
            response.set_header("WWW-Authenticate",
                                digest ? "Digest realm=\"r\", nonce=\"n0nce\", qop=\"auth\""
                                       : "Basic realm=\"r\"");
            return;
        }
        if (digest) {
            QHash<QString, QString> field;
            static const QRegularExpression pair(QStringLiteral("(\\w+)=\"?([^\",]*)\"?"));
            for (auto it = pair.globalMatch(authorization); it.hasNext();) {
                const auto match = it.next();
                field.insert(match.captured(1), match.captured(2));
            }
            const QByteArray ha1 = Md5(QStringLiteral("user:r:pw"));
            const QByteArray ha2 = Md5(QStringLiteral("GET:") + field.value(QStringLiteral("uri")));
            const QByteArray expected = Md5(
                QString::fromLatin1(ha1 + ':' + field.value(QStringLiteral("nonce")).toLatin1() +
                                    ':' + field.value(QStringLiteral("nc")).toLatin1() + ':' +
                                    field.value(QStringLiteral("cnonce")).toLatin1() + ':' +
                                    field.value(QStringLiteral("qop")).toLatin1() + ':' + ha2));
            if (field.value(QStringLiteral("response")).toLatin1() != expected) {
                response.status = 401;
                return;
            }
        }
        response.set_content(authorization.toStdString(), "text/plain");
    });
}

HttpOptions Options() {
    HttpOptions options;
    options.connectTimeoutMs = 2000;
    options.readTimeoutMs = 2000;
    return options;
}

// What reached the end of the redirects: the Authorization the echo saw, or "" when it was
// not sent (the echo then refused).
QString SentAuthorization(const QString &url, const HttpOptions &options) {
    MemorySink sink;
    const HttpResult result = HttpClient(options).get(url, sink);
    if (!result.ok())
        return result.status == 401 ? QString() : QStringLiteral("failed: ") + result.error;
    return QString::fromUtf8(sink.data());
}

// ~/.netrc for the test's own HOME, removed afterwards.
class NetrcFile {
public:
    explicit NetrcFile(const QByteArray &text)
        : m_path(QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral(".netrc"))) {
        WriteFile(m_path, text);
    }
    ~NetrcFile() { QFile::remove(m_path); }

private:
    QString m_path;
};

} // namespace

// Credentials, from the options or from ~/.netrc, and secret header lines go to the host they
// belong to, and follow a redirect only while it stays on that host without leaving https.
TEST(RequestCredentials, GoOnlyToTheirHostAndNeverFromHttpsToHttp) {
    TestServer plain;
    TestServer secure(TestServer::Scheme::Https);
    for (TestServer *server : {&plain, &secure})
        Echo(*server, QStringLiteral("/echo"));
    plain.redirect(QStringLiteral("/to-self"), plain.url(QStringLiteral("/echo")), 302);
    plain.redirect(QStringLiteral("/to-other"), plain.localhostUrl(QStringLiteral("/echo")), 302);
    secure.redirect(QStringLiteral("/to-plain"), plain.url(QStringLiteral("/echo")), 302);
    secure.redirect(QStringLiteral("/to-secure"), secure.url(QStringLiteral("/echo")), 302);
    plain.redirect(QStringLiteral("/to-secure"), secure.url(QStringLiteral("/echo")), 302);
    NetSettings::setExtraCaFile(TestCertificates::get().caFile);
    // Both names known to .netrc, so only the rule can keep them from the other host.
    const NetrcFile netrc("machine 127.0.0.1 login user password pw\n"
                          "machine localhost login user password pw\n");

    const QString basic = QStringLiteral("Basic dXNlcjpwdw=="); // user:pw
    const QString bearer = QStringLiteral("Bearer t0ken");
    HttpOptions given = Options();
    given.credentials = std::make_shared<HttpCredentials>(
        HttpCredentials{QStringLiteral("user"), QStringLiteral("pw"), {}});
    HttpOptions fromNetrc = Options();
    fromNetrc.useNetrc = true;
    HttpOptions header = Options();
    header.privateHeaders = {bearer.toUtf8().prepend("Authorization: ")};

    const struct {
        QString url;
        bool sent;
    } cases[] = {
        {plain.url(QStringLiteral("/echo")), true},
        {plain.url(QStringLiteral("/to-self")), true},
        {plain.url(QStringLiteral("/to-other")), false}, // 127.0.0.1 to localhost
        {secure.url(QStringLiteral("/to-secure")), true},
        {secure.url(QStringLiteral("/to-plain")), false}, // https to http on the same host
        {plain.url(QStringLiteral("/to-secure")), true},  // http to https on the same host
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SentAuthorization(c.url, given), c.sent ? basic : QString())
            << c.url.toStdString();
        EXPECT_EQ(SentAuthorization(c.url, fromNetrc), c.sent ? basic : QString())
            << c.url.toStdString();
        EXPECT_EQ(SentAuthorization(c.url, header), c.sent ? bearer : QString())
            << c.url.toStdString();
    }
    // Without any of them nothing is sent, as always.
    EXPECT_EQ(SentAuthorization(plain.url(QStringLiteral("/echo")), Options()), QString());
    NetSettings::setExtraCaFile(QString());
}

TEST(RequestCredentials, DigestAndHostListsAndWrongPasswords) {
    TestServer server;
    Echo(server, QStringLiteral("/digest"), true);
    Echo(server, QStringLiteral("/basic"));
    HttpOptions options = Options();
    options.credentials = std::make_shared<HttpCredentials>(
        HttpCredentials{QStringLiteral("user"), QStringLiteral("pw"), {}});
    EXPECT_TRUE(SentAuthorization(server.url(QStringLiteral("/digest")), options)
                    .startsWith(QStringLiteral("Digest ")));

    // Credentials named for other hosts are not this one's.
    options.credentials = std::make_shared<HttpCredentials>(HttpCredentials{
        QStringLiteral("user"), QStringLiteral("pw"), {QStringLiteral("localhost")}});
    EXPECT_EQ(SentAuthorization(server.url(QStringLiteral("/basic")), options), QString());
    EXPECT_FALSE(
        SentAuthorization(server.localhostUrl(QStringLiteral("/basic")), options).isEmpty());

    // A wrong password is the server's refusal, said without the password.
    options.credentials = std::make_shared<HttpCredentials>(
        HttpCredentials{QStringLiteral("user"), QStringLiteral("s3cret-wrong"), {}});
    MemorySink sink;
    const HttpResult result = HttpClient(options).get(server.url(QStringLiteral("/digest")), sink);
    EXPECT_EQ(result.status, 401);
    EXPECT_FALSE(result.error.contains(QStringLiteral("s3cret"))) << result.error.toStdString();
}

// A user name and password given during a run go with the run's later requests to their own
// host, by the rules of any credentials; the user is asked once per host at most.
TEST(RequestCredentials, SignInsGivenDuringARun) {
    TestServer server;
    Echo(server, QStringLiteral("/echo"));
    server.redirect(QStringLiteral("/to-other"), server.localhostUrl(QStringLiteral("/echo")), 302);
    auto book = std::make_shared<SignInBook>();
    HttpOptions options = Options();
    options.signIns = book;
    QStringList asked;
    const auto give = [&asked](const QString &host) -> std::optional<HttpCredentials> {
        asked.append(host);
        return HttpCredentials{QStringLiteral("user"), QStringLiteral("pw"), {}};
    };
    const auto decline = [&asked](const QString &host) -> std::optional<HttpCredentials> {
        asked.append(host);
        return std::nullopt;
    };
    const auto get = [&options](const QString &url) {
        MemorySink sink;
        return HttpClient(options).get(url, sink);
    };

    const QString url = server.url(QStringLiteral("/echo"));
    const HttpResult refused = get(url);
    ASSERT_EQ(refused.status, 401);
    EXPECT_FALSE(refused.credentialsOffered);
    EXPECT_TRUE(book->retryAfter401(url, refused, give));
    EXPECT_EQ(asked, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(SentAuthorization(url, options), QStringLiteral("Basic dXNlcjpwdw=="));
    // A request made before they were given is worth making again, without asking.
    EXPECT_TRUE(book->retryAfter401(url, refused, give));
    EXPECT_EQ(asked.size(), 1);
    // One that carried them and was refused all the same is not.
    HttpResult wrong = refused;
    wrong.credentialsOffered = true;
    EXPECT_FALSE(book->retryAfter401(url, wrong, give));
    // They never follow a redirect to another host, and a 401 from there asks nothing.
    EXPECT_EQ(SentAuthorization(server.url(QStringLiteral("/to-other")), options), QString());
    MemorySink sink;
    const HttpResult elsewhere =
        HttpClient(Options()).get(server.url(QStringLiteral("/to-other")), sink);
    EXPECT_EQ(elsewhere.status, 401);
    EXPECT_FALSE(elsewhere.credentialsOffered);
    EXPECT_FALSE(book->retryAfter401(server.url(QStringLiteral("/to-other")), elsewhere, give));
    EXPECT_EQ(asked.size(), 1);
    // Declined: that host is not asked again in the run; other answers never ask.
    const QString other = server.localhostUrl(QStringLiteral("/echo"));
    const HttpResult otherRefused = get(other);
    EXPECT_FALSE(book->retryAfter401(other, otherRefused, decline));
    EXPECT_FALSE(book->retryAfter401(other, otherRefused, give));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}));
    HttpResult missing = refused;
    missing.status = 404;
    EXPECT_FALSE(book->retryAfter401(url, missing, give));
    EXPECT_EQ(asked.size(), 2);
}
