/*
 * Runs the command line program against local servers to check the options that shape its
 * requests: cookies, proxies, headers, sign-in, pacing and robots rules. The server handlers
 * refuse or record what reaches them, and the tests compare that with the exit status, the printed
 * lists and the files written. Many tests make the same run with and without an option, so that
 * the difference can only come from the option. Handlers run on server threads while the test
 * reads what they recorded, so the recorded lists are guarded by a mutex.
 */
#include "cli_process.h"
#include "core/text/list_file.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace pellucor::test;
using pellucor::EncodeListFile;

namespace {

// A missing header comes back as an empty string, so callers can compare or search the result
// without asking first whether the header was sent.
QString Header(const httplib::Request &request, const char *name) {
    return QString::fromStdString(request.get_header_value(name));
}

// A site that answers 403 to anyone without the sign-in cookie, and whose inner page also
// wants the cookie its start page sets.
struct SignInSite {
    TestServer server;
    // The size matters beyond the download: the probe check expects its output to begin with
    // "3000".
    QByteArray file = QByteArray(3000, 'x');

    // The value is searched for anywhere in the Cookie header, because the client may send several
    // cookies in one line and in either order.
    static bool signedIn(const httplib::Request &request) {
        return Header(request, "Cookie").contains(QStringLiteral("session=ok"));
    }

    SignInSite() {
        server.route(QStringLiteral("/"), [](const httplib::Request &request,
                                             httplib::Response &response) {
            if (!signedIn(request)) {
                response.status = 403;
                return;
            }
            // Only a visitor who is signed in gets this far, so a client holds the second cookie
            // only if it sent the first, read this answer and kept what it set.
            response.set_header("Set-Cookie", "stage=two; Path=/");
            response.set_content("<a href=\"/inner.html\">in</a> <a href=\"/files/a.pdf\">a</a>",
                                 "text/html");
        });
        server.route(QStringLiteral("/inner.html"),
                     [](const httplib::Request &request, httplib::Response &response) {
                         // Both cookies are required. A client that sends just the ones from its
                         // cookies file and drops those set during the run gets 403 here and never
                         // learns of b.pdf.
                         if (!signedIn(request) ||
                             !Header(request, "Cookie").contains(QStringLiteral("stage=two"))) {
                             response.status = 403;
                             return;
                         }
                         response.set_content("<a href=\"/files/b.pdf\">b</a>", "text/html");
                     });
        for (const char *path : {"/files/a.pdf", "/files/b.pdf"}) {
            // The handler reads the content through this, so the site has to stay at the address
            // where it was built for as long as requests arrive.
            server.route(QString::fromLatin1(path),
                         [this](const httplib::Request &request, httplib::Response &response) {
                             if (!signedIn(request)) {
                                 response.status = 403;
                                 return;
                             }
                             response.set_content(file.constData(), size_t(file.size()),
                                                  "application/octet-stream");
                         });
        }
    }
};

} // namespace

TEST(CliRequests, CookiesFileOpensASiteBehindASignIn) {
    SignInSite site;
    QTemporaryDir dir;
    const QString cookies = dir.filePath(QStringLiteral("cookies.txt"));
    // The fields are separated by tabs: domain, subdomain flag, path, secure flag, expiry, name
    // and value. An expiry of 0 marks a session cookie, which must be sent all the same.
    const QByteArray cookieText = "# Netscape HTTP Cookie File\n"
                                  "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tok\n";
    WriteFile(cookies, cookieText);
    const QString start = site.server.url(QStringLiteral("/"));

    const CliRun without = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                                   QStringLiteral("--ext"), QStringLiteral("pdf"), start});
    // Without the cookie the start page itself answers 403, so the crawl has nothing to work from.
    // That ends with 4, unlike the 3 expected below for a download whose file is refused.
    EXPECT_EQ(without.exitCode, 4) << without.err.toStdString();
    EXPECT_TRUE(without.out.isEmpty());

    const QString jar = dir.filePath(QStringLiteral("jar.txt"));
    const CliRun with =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--cookies"), cookies,
                QStringLiteral("--cookie-jar"), jar, start});
    EXPECT_EQ(with.exitCode, 0) << with.err.toStdString();
    // The inner page opened only with the cookie the start page set during the run.
    EXPECT_EQ(with.out, (site.server.url(QStringLiteral("/files/a.pdf")) + QStringLiteral("\n") +
                         site.server.url(QStringLiteral("/files/b.pdf")) + QStringLiteral("\n"))
                            .toUtf8());
    // The run's cookies went to the jar; the cookies file stays as it was.
    EXPECT_EQ(ReadFile(cookies), cookieText);
    // The jar has to hold both the cookie read from the file and the one the server set.
    const QByteArray written = ReadFile(jar);
    EXPECT_TRUE(written.contains("\tsession\tok")) << written.toStdString();
    EXPECT_TRUE(written.contains("\tstage\ttwo")) << written.toStdString();
    struct stat jarStat {};
    ASSERT_EQ(::stat(QFile::encodeName(jar).constData(), &jarStat), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(jarStat.st_mode & 0777, 0600u); // sign-ins are the user's alone

    // The download, the probe and the grabber send them too.
    const QString list = dir.filePath(QStringLiteral("files.txt"));
    WriteFile(list, EncodeListFile({site.server.url(QStringLiteral("/files/a.pdf"))}));
    const QString target = dir.filePath(QStringLiteral("out"));
    const CliRun download =
        RunCli({QStringLiteral("download"), QStringLiteral("-q"), QStringLiteral("--cookies"),
                cookies, QStringLiteral("--to"), target, list});
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_EQ(ReadFile(QDir(target).filePath(QStringLiteral("a.pdf"))), site.file);
    // The same list without the cookies must fail. Otherwise the success above would not show that
    // the cookies were what opened the file.
    const CliRun refused =
        RunCli({QStringLiteral("download"), QStringLiteral("-q"), QStringLiteral("--to"),
                dir.filePath(QStringLiteral("none")), list});
    EXPECT_EQ(refused.exitCode, 3) << refused.err.toStdString();

    const CliRun probe =
        RunCli({QStringLiteral("probe"), QStringLiteral("--cookies"), cookies, list});
    EXPECT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    EXPECT_TRUE(probe.out.startsWith("3000\t")) << probe.out.toStdString();

    // The start page links an inner page as well as the file. --contains pdf keeps the file's
    // address only, so the output is a single line.
    const CliRun grab = RunCli({QStringLiteral("grab"), QStringLiteral("--cookies"), cookies,
                                QStringLiteral("--contains"), QStringLiteral("pdf"), start});
    EXPECT_EQ(grab.exitCode, 0) << grab.err.toStdString();
    EXPECT_EQ(grab.out,
              (site.server.url(QStringLiteral("/files/a.pdf")) + QStringLiteral("\n")).toUtf8());
}

TEST(CliRequests, AnUnreadableCookiesFileIsABadCommandLine) {
    QTemporaryDir dir;
    // The second path exists but is a directory, so checking for existence alone would not be
    // enough to refuse it.
    for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
        // No server is started for this address. The expected status is the one for a bad command
        // line, not the 4 of a start page that can't be opened.
        const CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("--cookies"), path,
                                   QStringLiteral("http://127.0.0.1:9/")});
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Cannot read the cookies file")) << run.err.toStdString();
    }
}

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

// A loopback port nothing listens on at the moment.
int FreePort() {
    // The socket is bound to port 0, getsockname tells which port the kernel picked, and closing
    // the socket frees it again. The port is not reserved afterwards, so callers should use it
    // soon.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // Stays 0 if binding or asking for the name fails.
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Tells whether something listens on the port by connecting to it once. The connection is closed
// at once and no data is sent.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Debian's tinyproxy on a free loopback port, for as long as the test holds it.
class TinyProxy {
public:
    // Finds the program, writes a configuration into the temporary directory, starts the proxy and
    // waits until it takes connections. Each early return leaves m_ready false. Only a missing
    // program also leaves installed() false, which lets the test skip in one case and fail in the
    // other.
    TinyProxy() {
        m_program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        // The second search names its directories because /usr/sbin is often absent from an
        // ordinary user's PATH.
        if (m_program.isEmpty())
            m_program = QStandardPaths::findExecutable(
                QStringLiteral("tinyproxy"),
                {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
        if (m_program.isEmpty())
            return;
        m_port = FreePort();
        m_log = m_dir.filePath(QStringLiteral("tinyproxy.log"));
        const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
        // The log and the PID file go into the temporary directory, so the proxy needs no rights
        // to system paths. The two paths are filled in by one arg call, so a "%" sequence inside
        // the first can't be taken for a placeholder of the second.
        WriteFile(config, QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                         "Allow 127.0.0.1\nLogFile \"%2\"\nLogLevel Info\n"
                                         "PidFile \"%3\"\n")
                              .arg(m_port)
                              .arg(m_log, m_dir.filePath(QStringLiteral("tinyproxy.pid")))
                              .toUtf8());
        // -d keeps tinyproxy in the foreground. If it went into the background, m_process would
        // see its child exit and the destructor could not stop the real proxy.
        m_process.start(m_program, {QStringLiteral("-d"), QStringLiteral("-c"), config});
        if (!m_process.waitForStarted(10000))
            return;
        // Ready once it accepts a connection; bounded.
        for (int i = 0; i < 200 && !m_ready; ++i) {
            // The state is looked at as well as the port, so a proxy that has already exited
            // doesn't count as ready. With 200 tries and 50 ms between them, the pauses add up to
            // at most 10 seconds.
            m_ready = m_process.state() == QProcess::Running && Accepts(m_port);
            if (!m_ready)
                QThread::msleep(50);
        }
    }
    // Asks the proxy to stop, gives it 5 seconds and then kills it. The last wait collects the
    // process after a kill, so that it is gone before the members are destroyed.
    ~TinyProxy() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool installed() const { return !m_program.isEmpty(); }
    bool ready() const { return m_ready; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // Reads the file anew at each call, so it has to be called after the runs whose requests it
    // should show.
    QByteArray log() const { return ReadFile(m_log); }

private:
    // Declared before m_process and therefore destroyed after it, so the directory with the
    // configuration and the log outlives the process that uses them.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_log;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

// A proxy address where nothing listens.
QString DeadProxy() {
    // Connecting to a loopback port without a listener is refused at once, so a run that uses this
    // proxy fails quickly instead of waiting for a timeout.
    return QStringLiteral("http://127.0.0.1:%1").arg(FreePort());
}

} // namespace

TEST(CliRequests, ProxyCarriesHttpAndHttpsAndNoneIgnoresTheEnvironment) {
    TinyProxy proxy;
    if (!proxy.installed())
        GTEST_SKIP() << "tinyproxy is not installed (scripts/setup.sh installs it)";
    ASSERT_TRUE(proxy.ready()) << "tinyproxy did not start";
    TestServer plain;
    plain.page(QStringLiteral("/"), QStringLiteral("<a href=\"/f.pdf\">f</a>"));
    // This server's certificate comes from the test's own authority, so the crawl needs --ca-file
    // to accept it.
    TestServer secure(TestServer::Scheme::Https);
    secure.page(QStringLiteral("/"), QStringLiteral("<a href=\"/g.pdf\">g</a>"));
    const QString ca = TestCertificates::get().caFile;
    const ScopedEnv noProxy("no_proxy", QByteArray());
    const ScopedEnv noProxyUpper("NO_PROXY", QByteArray());

    const CliRun http =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--proxy"), proxy.url(),
                plain.url(QStringLiteral("/"))});
    EXPECT_EQ(http.exitCode, 0) << http.err.toStdString();
    EXPECT_EQ(http.out, (plain.url(QStringLiteral("/f.pdf")) + QStringLiteral("\n")).toUtf8());

    const CliRun https =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--ca-file"), ca, QStringLiteral("--proxy"),
                proxy.url(), secure.url(QStringLiteral("/"))});
    EXPECT_EQ(https.exitCode, 0) << https.err.toStdString();
    EXPECT_EQ(https.out, (secure.url(QStringLiteral("/g.pdf")) + QStringLiteral("\n")).toUtf8());
    const QByteArray log = proxy.log();
    // The printed lists alone would look the same without a proxy, so the log has to prove the
    // route. For HTTPS the proxy sees only a CONNECT with host and port, since the rest is
    // encrypted. For plain HTTP the request line holds the full address.
    EXPECT_TRUE(log.contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(secure.port()).toUtf8()))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("GET %1").arg(plain.url(QStringLiteral("/"))).toUtf8()))
        << log.toStdString();

    // The environment's proxy is used as it always was, unless the option says "none".
    const ScopedEnv environment("http_proxy", DeadProxy().toUtf8());
    // No --proxy is given here, so the run picks up the dead address from http_proxy and can't
    // open its start page. The status 4 is the proof that the environment was used.
    const CliRun viaEnvironment =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), plain.url(QStringLiteral("/"))});
    EXPECT_EQ(viaEnvironment.exitCode, 4) << viaEnvironment.err.toStdString();
    // The same environment is still in force. The only change is --proxy none, so success shows
    // that the option overrides the variable.
    const CliRun none =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--proxy"), QStringLiteral("none"),
                plain.url(QStringLiteral("/"))});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.out, (plain.url(QStringLiteral("/f.pdf")) + QStringLiteral("\n")).toUtf8());
}

TEST(CliRequests, HeadersGoWithEveryRequestAndTheRefererNamesEachFilesPage) {
    TestServer server;
    server.page(QStringLiteral("/"), QStringLiteral("<a href=\"/list.html\">list</a>"));
    server.page(QStringLiteral("/list.html"), QStringLiteral("<a href=\"/files/a.pdf\">a</a>"));
    // A file that only a visitor coming from its page may have.
    QList<QString> seen;
    std::mutex mutex;
    server.route(QStringLiteral("/files/a.pdf"), [&](const httplib::Request &request,
                                                     httplib::Response &response) {
        {
            // The request is recorded before it is judged, so refused ones are in the list too.
            // The inner block releases the lock before the answer is built.
            std::lock_guard lock(mutex);
            seen.append(Header(request, "X-Team") + QLatin1Char('|') + Header(request, "Referer"));
        }
        if (Header(request, "Referer").isEmpty()) {
            response.status = 403;
            return;
        }
        response.set_content(std::string(2000, 'a'), "application/octet-stream");
    });
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out"));

    // Without --send-referer the file answers 403. The crawl itself went well, so the status is 3
    // for the failed file and not 4.
    const CliRun plain =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--download"), target,
                server.url(QStringLiteral("/"))});
    EXPECT_EQ(plain.exitCode, 3) << plain.err.toStdString();
    // --header is given twice and both lines are accepted. The handler records only X-Team, so
    // Accept-Language is not checked at the server.
    const CliRun referred =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--header"), QStringLiteral("X-Team: blue"),
                QStringLiteral("--header"), QStringLiteral("Accept-Language: en"),
                QStringLiteral("--send-referer"), QStringLiteral("--download"), target,
                server.url(QStringLiteral("/"))});
    EXPECT_EQ(referred.exitCode, 0) << referred.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(target).filePath(QStringLiteral("a.pdf"))));
    // The first entry comes from the plain run, which sent neither header: an empty name, the bar,
    // an empty referer. The second names /list.html, the page that links the file, and not the
    // start page of the crawl. Comparing the whole list also shows that each run asked for the
    // file once.
    EXPECT_EQ(seen,
              (QList<QString>{QStringLiteral("|"),
                              QStringLiteral("blue|") + server.url(QStringLiteral("/list.html"))}));

    // Each line breaks one rule: no colon, nothing before the colon, a space within the name, and
    // a control character in the value.
    const struct {
        const char *line;
    } bad[] = {{"NoColon"}, {": empty name"}, {"Bad Name: x"}, {"X-Bell: \a"}};
    for (const auto &c : bad) {
        const CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("--header"),
                                   QString::fromUtf8(c.line), server.url(QStringLiteral("/"))});
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_TRUE(run.err.contains("Not a header line")) << run.err.toStdString();
    }
}

namespace {

// A page behind HTTP Basic for alice:s3cret that lists one file.
void SignInPage(TestServer &server, std::mutex &mutex, QStringList &authorizations) {
    // The handler keeps references to the caller's mutex and list, so both must live until the
    // last request has been answered.
    server.route(QStringLiteral("/"),
                 [&](const httplib::Request &request, httplib::Response &response) {
                     // Every attempt is recorded, including one without credentials, which adds an
                     // empty string.
                     const QString authorization = Header(request, "Authorization");
                     {
                         std::lock_guard lock(mutex);
                         authorizations.append(authorization);
                     }
                     if (authorization != QLatin1String("Basic YWxpY2U6czNjcmV0")) { // alice:s3cret
                         response.status = 401;
                         // The challenge names the Basic scheme, so a client that first asks
                         // without credentials learns how to sign in and can try again.
                         response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                         return;
                     }
                     response.set_content("<a href=\"/files/a.pdf\">a</a>", "text/html");
                 });
}

// Runs pellucor-cli on a terminal of its own, answering its first prompt with answer; gives
// back everything it wrote there and its exit status.
std::pair<QByteArray, int> RunOnTerminal(const QStringList &arguments, const QByteArray &prompt,
                                         const QByteArray &answer) {
    // By convention the first entry is the program's own name. The arguments follow in the local
    // 8-bit encoding.
    QList<QByteArray> argv{QByteArrayLiteral("pellucor-cli")};
    for (const QString &argument : arguments)
        argv.append(argument.toLocal8Bit());
    // The pointers refer to the bytes held in argv, so they are collected in a second loop once
    // the list is complete. Changing argv after this point could leave them dangling.
    std::vector<char *> pointers;
    for (QByteArray &argument : argv)
        pointers.push_back(argument.data());
    // execv finds the end of the arguments by this null pointer.
    pointers.push_back(nullptr);
    int master = -1;
    // forkpty gives the child a new session with the new terminal as its controlling terminal and
    // as its standard input, output and error. A password prompt therefore reaches the master end
    // here, whether it uses the standard streams or /dev/tty.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    // In the child. execv returns only if it failed, and _exit then leaves without running the
    // exit handlers or flushing the buffers copied from the test process.
    if (pid == 0) {
        ::execv(PELLUCOR_CLI_PATH, pointers.data());
        ::_exit(127);
    }
    QByteArray seen;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits at most 100 ms at a time, so the deadline is looked at again even while the
        // program writes nothing.
        pollfd poll{master, POLLIN, 0};
        if (::poll(&poll, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // On Linux, reading the master end fails with EIO once no process has the other end open,
        // so an error is the usual end of the output and not only a return of 0.
        if (n <= 0)
            break; // the terminal closed with the program
        seen.append(buffer, n);
        // The prompt is looked for in everything received so far, because one read may end in the
        // middle of it. It then stays in seen, so the flag is needed to send the answer only once.
        if (!answered && seen.contains(prompt)) {
            answered = true;
            [[maybe_unused]] const ssize_t written =
                ::write(master, answer.constData(), size_t(answer.size()));
        }
    }
    int status = 0;
    // A result of 0 means that the program hasn't exited yet, for instance because the deadline
    // passed. It is killed and then waited for, so no process is left behind.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(master);
    // A program ended by a signal has no exit status. It gives -1, which can't be confused with a
    // status from 0 to 255.
    return {seen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

TEST(CliRequests, UserAsksForThePasswordOnTheTerminalAndNetrcSignsInAlike) {
    TestServer server;
    std::mutex mutex;
    QStringList authorizations;
    SignInPage(server, mutex, authorizations);
    const QString start = server.url(QStringLiteral("/"));

    // The answer ends with a newline, as if Enter had been pressed, because the prompt reads a
    // whole line.
    const auto [output, status] = RunOnTerminal(
        {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
         QStringLiteral("pdf"), QStringLiteral("--user"), QStringLiteral("alice"), start},
        "Password for alice: ", "s3cret\n");
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(server.url(QStringLiteral("/files/a.pdf")).toUtf8()))
        << output.toStdString();
    // The output holds everything the terminal showed, and with echo left on that would include
    // the typed answer.
    EXPECT_FALSE(output.contains("s3cret")) << "the password was echoed";
    {
        std::lock_guard lock(mutex);
        // Asks whether the right credentials are among the attempts. A first request without any
        // is allowed.
        EXPECT_TRUE(authorizations.contains(QStringLiteral("Basic YWxpY2U6czNjcmV0")));
    }

    // The password has no place on the command line.
    const CliRun colon = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("--user"), QStringLiteral("alice:s3cret"), start});
    EXPECT_EQ(colon.exitCode, 2);

    // The file is placed where HOME points in this process, under the name that --netrc is
    // expected to look up.
    const QString netrc = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral(".netrc"));
    WriteFile(netrc, "machine 127.0.0.1 login alice password s3cret\n");
    // The file already exists during this run, so its status 4 shows that the credentials are not
    // used unless --netrc is given.
    const CliRun without = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                                   QStringLiteral("--ext"), QStringLiteral("pdf"), start});
    const CliRun with =
        RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                QStringLiteral("pdf"), QStringLiteral("--netrc"), start});
    // Removed as soon as both runs are over and before their results are checked, so that it
    // doesn't affect later tests.
    QFile::remove(netrc);
    EXPECT_EQ(without.exitCode, 4) << without.err.toStdString();
    EXPECT_EQ(with.exitCode, 0) << with.err.toStdString();
    EXPECT_EQ(with.out,
              (server.url(QStringLiteral("/files/a.pdf")) + QStringLiteral("\n")).toUtf8());
}

TEST(CliRequests, DelayPacesEachHostAndKeepsTheListsOfEveryConnectionCount) {
    TestServer server;
    std::mutex mutex;
    QList<std::chrono::steady_clock::time_point> arrivals;
    // Builds a chain of pages: p0 links p1 and f0.pdf, p1 links p2 and f1.pdf, and so on. The last
    // page links /p5.html, which has no route and so adds no arrival.
    for (int i = 0; i < 5; ++i) {
        const std::string next = "<a href=\"/p" + std::to_string(i + 1) + ".html\">n</a> " +
                                 "<a href=\"/f" + std::to_string(i) + ".pdf\">f</a>";
        // next is copied into the handler because it ends with each turn of the loop. The mutex
        // and the list are shared by reference.
        server.route(QStringLiteral("/p%1.html").arg(i),
                     [&, next](const httplib::Request &, httplib::Response &response) {
                         {
                             std::lock_guard lock(mutex);
                             arrivals.append(std::chrono::steady_clock::now());
                         }
                         response.set_content(next, "text/html");
                     });
    }
    const QString start = server.url(QStringLiteral("/p0.html"));
    const CliRun unpaced = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                                   QStringLiteral("--ext"), QStringLiteral("pdf"),
                                   QStringLiteral("--connections"), QStringLiteral("1"), start});
    // The output of this run is the reference for all the paced ones, so the test stops here if it
    // failed.
    ASSERT_EQ(unpaced.exitCode, 0) << unpaced.err.toStdString();
    for (const QStringList &extra :
         {QStringList{QStringLiteral("--connections"), QStringLiteral("4")},
          QStringList{QStringLiteral("--connections"), QStringLiteral("1")},
          QStringList{QStringLiteral("--connections"), QStringLiteral("4"),
                      QStringLiteral("--delay-spread")}}) {
        {
            // The handlers have already filled the list in the run before. Without clearing it,
            // the count of 5 and the gaps would mix several runs.
            std::lock_guard lock(mutex);
            arrivals.clear();
        }
        const CliRun paced = RunCli(QStringList{QStringLiteral("crawl"), QStringLiteral("-q"),
                                                QStringLiteral("--ext"), QStringLiteral("pdf"),
                                                QStringLiteral("--delay"), QStringLiteral("400")} +
                                    extra + QStringList{start});
        EXPECT_EQ(paced.exitCode, 0) << paced.err.toStdString();
        // Neither the pause nor the number of connections may change what is found or the order in
        // which it is printed.
        EXPECT_EQ(paced.out, unpaced.out) << extra.join(QLatin1Char(' ')).toStdString();
        std::lock_guard lock(mutex);
        // One arrival for each of the five routed pages. The test stops on another number, since
        // the gaps below would then belong to other requests.
        ASSERT_EQ(arrivals.size(), 5);
        // A lower bound only: a loaded machine makes the pauses longer, never shorter.
        const int least = extra.contains(QStringLiteral("--delay-spread")) ? 150 : 300;
        for (qsizetype i = 1; i < arrivals.size(); ++i)
            EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(arrivals.at(i) -
                                                                            arrivals.at(i - 1))
                          .count(),
                      least)
                << extra.join(QLatin1Char(' ')).toStdString() << " request " << i;
    }
}

TEST(CliRequests, RobotsTxtLeavesOutWhatItDisallowsForTheAgent) {
    TestServer server;
    // The rules overlap on purpose. "Allow: /private/open.html" is longer than "Disallow:
    // /private/" and wins for that page. The "$" ties the pattern to the end, so /run.cgi is
    // disallowed and /run.cgi?x=1 is not. The second group is for one agent only.
    server.bytes(QStringLiteral("/robots.txt"),
                 "# the site's wishes\n"
                 "User-agent: *\n"
                 "Disallow: /private/\n"
                 "Allow: /private/open.html\n"
                 "Disallow: /*.cgi$\n"
                 "\n"
                 "User-agent: examplebot\n"
                 "Disallow: /bot-only/\n",
                 QStringLiteral("text/plain"));
    server.page(
        QStringLiteral("/"),
        QStringLiteral("<a href=\"/private/a.html\">a</a> <a href=\"/private/open.html\">o</a> "
                       "<a href=\"/bot-only/b.html\">b</a> <a href=\"/run.cgi\">c</a> "
                       "<a href=\"/run.cgi?x=1\">d</a>"));
    for (const char *path :
         {"/private/a.html", "/private/open.html", "/bot-only/b.html", "/run.cgi"})
        server.page(QString::fromLatin1(path), QStringLiteral("x"));
    const QString start = server.url(QStringLiteral("/"));
    // Crawls with the extra options and returns the visited addresses in their printed order. The
    // File List goes to /dev/null so that standard output holds the URL list alone.
    const auto admitted = [&](const QStringList &extra) {
        const CliRun run =
            RunCli(QStringList{QStringLiteral("crawl"), QStringLiteral("-q"),
                               QStringLiteral("--url-list"), QStringLiteral("-"),
                               QStringLiteral("--file-list"), QStringLiteral("/dev/null")} +
                   extra + QStringList{start});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
        // The output ends with a newline, so the split leaves an empty last entry that has to go.
        lines.removeAll(QString());
        return lines;
    };

    EXPECT_EQ(admitted({}), (QStringList{start, server.url(QStringLiteral("/private/a.html")),
                                         server.url(QStringLiteral("/private/open.html")),
                                         server.url(QStringLiteral("/bot-only/b.html")),
                                         server.url(QStringLiteral("/run.cgi")),
                                         server.url(QStringLiteral("/run.cgi?x=1"))}));
    EXPECT_EQ(server.hits(QStringLiteral("/robots.txt")), 0); // asked for only when respected

    // Two of the six addresses are gone, /private/a.html and /run.cgi. /bot-only/b.html stays,
    // because its rule belongs to another agent's group.
    EXPECT_EQ(admitted({QStringLiteral("--robots")}),
              (QStringList{start, server.url(QStringLiteral("/private/open.html")),
                           server.url(QStringLiteral("/bot-only/b.html")),
                           server.url(QStringLiteral("/run.cgi?x=1"))}));
    // One request serves the whole run, although the rules were applied to several addresses of
    // the host.
    EXPECT_EQ(server.hits(QStringLiteral("/robots.txt")), 1);
    // The group is found although the name stands inside a longer agent string and in other letter
    // case. Its rules replace those of the "*" group instead of adding to them: /private/a.html
    // and /run.cgi are back, and only /bot-only/b.html is missing.
    EXPECT_EQ(admitted({QStringLiteral("--robots"), QStringLiteral("--agent"),
                        QStringLiteral("Mozilla/5.0 (compatible; ExampleBot/2.1)")}),
              (QStringList{start, server.url(QStringLiteral("/private/a.html")),
                           server.url(QStringLiteral("/private/open.html")),
                           server.url(QStringLiteral("/run.cgi")),
                           server.url(QStringLiteral("/run.cgi?x=1"))}));

    // The decisions name the rule.
    QTemporaryDir dir;
    const QString decisions = dir.filePath(QStringLiteral("why.tsv"));
    const CliRun run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"),
                               QStringLiteral("--robots"), QStringLiteral("--decisions"), decisions,
                               QStringLiteral("--file-list"), QStringLiteral("/dev/null"), start});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(ReadFile(decisions));
    // The fields are separated by tabs: the word robots, the rule as written in the file, the path
    // it matched, the full address and the page that linked it.
    EXPECT_TRUE(text.contains(QStringLiteral("robots\tDisallow: /private/\t/private/a.html\t") +
                              server.url(QStringLiteral("/private/a.html")) + QLatin1Char('\t') +
                              start))
        << text.toStdString();
    // The wildcard rule is quoted with its "*" and "$", so a reader of the decisions can find the
    // same line in robots.txt.
    EXPECT_TRUE(text.contains(QStringLiteral("robots\tDisallow: /*.cgi$\t/run.cgi\t")))
        << text.toStdString();
}
