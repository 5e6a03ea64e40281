/*
 * Runs the update check against a loopback server and a store file in a temporary folder, then
 * compares the state it leaves, the values on disk and the form fields the server received. A
 * table of program starts drives the main test, which seeds, runs and checks a row at a time in a
 * folder of its own. Further tests let the locale fail, run the check on its own thread, end a
 * child process while a check is busy, and read the store file directly. HTTPS relies on the test
 * certificate that the fixture installs process-wide and takes out again.
 */
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/update/scrambler.h"
#include "core/update/update_check.h"
#include "core/update/update_store.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/test_server.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>

using namespace pellucor;
using pellucor::test::TestServer;

namespace {

using StoreValues = QList<QPair<QString, QString>>;

const QString kToday = QStringLiteral("14.12.2026");
const QString kUrl = QStringLiteral("https://downloads.kestrix.example/pellucor-1.6.tar.gz");
const QString kOldUrl = QStringLiteral("https://downloads.kestrix.example/pellucor-1.3.tar.gz");
const QString kGuid = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
const QString kOs = QStringLiteral("Debian GNU/Linux 12 (Version 6.1, Build 0, 64-bit Edition)");

// A well-formed answer of eight lines.
QString Answer(const QString &version, const QString &result = QStringLiteral("1")) {
    // Four tagged lines and four empty ones make the eight. All three values go in through a
    // single arg() call, so a percent sign inside one of them is not taken for a placeholder of
    // the next.
    return QStringLiteral(
               "<version>%1</version>\r\n<url>%2</url>\r\n<notes>Faster crawls</notes>\r\n"
               "<result>%3</result>\r\n\r\n\r\n\r\n\r\n")
        .arg(version, kUrl, result);
}

// The maker's update service on loopback: answers every check with one text and keeps the
// fields of each request in the order they came.
class UpdateService {
public:
    UpdateService(TestServer::Scheme scheme, const QString &answer) : m_server(scheme) {
        // Converted once and captured by value, because the handler runs after the constructor has
        // returned and must not refer to its argument.
        const std::string body = answer.toStdString();
        m_server.route(QStringLiteral("/php/check2.php"),
                       [this, body](const httplib::Request &request, httplib::Response &response) {
                           // The handler runs on a server thread while the test thread may call
                           // posts(), so both take this lock.
                           std::lock_guard lock(m_mutex);
                           QStringList fields;
                           // The body is split before it is decoded, so an encoded "&" inside a
                           // value does not break its field in two.
                           for (const QByteArray &pair :
                                QByteArray::fromStdString(request.body).split('&')) {
                               QByteArray text = pair;
                               // A plus sign means a space in form data. It has to be replaced
                               // before percent decoding: afterwards, a real plus sent as %2B
                               // would turn into a space as well.
                               text.replace('+', ' ');
                               fields.append(QUrl::fromPercentEncoding(text));
                           }
                           m_posts.append(fields);
                           response.set_content(body, "text/plain");
                       });
    }
    QString endpoint() const {
        // No scheme is given. The check tries HTTPS and then plain HTTP at the same address, which
        // is how a server speaking just one of them can stand for a failed first attempt.
        return QStringLiteral("127.0.0.1:%1/php/check2.php").arg(m_server.port());
    }
    QList<QStringList> posts() const {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can go through it while the server is
        // still running.
        return m_posts;
    }

private:
    TestServer m_server;
    mutable std::mutex m_mutex;
    QList<QStringList> m_posts;
};

// PlainHttpOnly makes the HTTPS attempt fail and the HTTP one succeed on the same port. With None
// both attempts fail, because the port has been closed.
enum class Service { Https, PlainHttpOnly, None };

// The rows use designated initialisers, which must follow the order of these members, so moving a
// member breaks the table. The defaults describe a start with an empty store, a valid answer over
// HTTPS and one request; a row names just what differs.
struct Case {
    const char *name;
    StoreValues stored; // the store before this start
    QString answer = Answer(QStringLiteral("1.6"));
    Service service = Service::Https;
    QString today = kToday;
    // A machine id that raises does not stop the request, but its error stays recorded and fails
    // the check even though HTTPS brings a good answer. If HTTPS fails and plain HTTP answers, the
    // errors collected so far are dropped, and the same raising id ends in a successful check.
    bool guidRaises = false;
    bool storeBlocked = false; // the store's folder cannot be made
    // Expected:
    bool requestMade = true;
    bool popup = false;
    StoreValues after; // values of the store after the start (those named)
    QString latestVersion;
    QString downloadUrl;
    QStringList errors; // each appears in CheckErrors; none: the check did not fail
};

// Days are compared as text: "12/14/26" is the same day as kToday, yet the day's count goes from 5
// back to 1. HowMany counts the starts of one installed version: 7 becomes 8 while
// InstalledVersion is 1.5, but restarts at 1 when it was 1.4 or when the stored number is
// negative. It also rises when no request is made, as from 9 to 10 on the sixth start of a day.
QList<Case> Cases() {
    // The store keeps CurrentURL scrambled, so the seed must be scrambled too or it would not read
    // back as kOldUrl.
    const QString oldUrl = ScrambleText(kOldUrl);
    // What an earlier successful check left behind. Rows that expect these same values afterwards
    // are failed checks: they overwrite neither value, LatestVersion stays empty and DownloadUrl
    // falls back to the old address.
    const StoreValues earlier = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.3")},
                                 {QStringLiteral("CurrentURL"), oldUrl}};
    auto with = [](StoreValues values, const StoreValues &more) {
        // The list was passed by value, so adding to it leaves the shared earlier values as they
        // are for the other rows.
        values.append(more);
        return values;
    };
    // Read together, the rows give the popup rule: ShowUpdate is not set, the day's raised count
    // is at most 3, and the version is a plain number other than the running 1.5. So 1.4 counts as
    // new, while "1.6 beta" is stored without a popup. A stored count of 3 becomes 4: the server
    // is still asked, but quietly. At a stored 5 no request goes out and the count stays 5.
    // ShowUpdate 0 stops the request, while 2 merely stops the popup.
    return {
        {.name = "FirstStartEver",
         .popup = true,
         .after = {{QStringLiteral("HowMany"), QStringLiteral("1")},
                   {QStringLiteral("InstalledVersion"), QStringLiteral("1.5")},
                   {QStringLiteral("LastUpdateCheck"), kToday},
                   {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("1")},
                   {QStringLiteral("CurrentVersion"), QStringLiteral("1.6")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "SixthStartOfADay",
         .stored = {{QStringLiteral("LastUpdateCheck"), kToday},
                    {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("5")},
                    {QStringLiteral("InstalledVersion"), QStringLiteral("1.5")},
                    {QStringLiteral("HowMany"), QStringLiteral("9")}},
         .requestMade = false,
         .after = {{QStringLiteral("LastUpdateCheck"), kToday},
                   {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("5")},
                   {QStringLiteral("HowMany"), QStringLiteral("10")}}},
        {.name = "ThirdStartOfADayMayShowThePopup",
         .stored = {{QStringLiteral("LastUpdateCheck"), kToday},
                    {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("2")}},
         .popup = true,
         .after = {{QStringLiteral("LastUpdateCheckCount"), QStringLiteral("3")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "FourthStartWithANewVersion",
         .stored = with(earlier, {{QStringLiteral("LastUpdateCheck"), kToday},
                                  {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("3")}}),
         .after = {{QStringLiteral("LastUpdateCheckCount"), QStringLiteral("4")},
                   {QStringLiteral("CurrentVersion"), QStringLiteral("1.6")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "ExactlyTheRunningVersion",
         .stored = earlier,
         .answer = Answer(QStringLiteral("1.5")),
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.5")}},
         .latestVersion = QStringLiteral("1.5"),
         .downloadUrl = kUrl},
        {.name = "LowerVersionCountsAsNew",
         .answer = Answer(QStringLiteral("1.4")),
         .popup = true,
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.4")}},
         .latestVersion = QStringLiteral("1.4"),
         .downloadUrl = kUrl},
        {.name = "VersionWithAWord",
         .answer = Answer(QStringLiteral("1.6 beta")),
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.6 beta")}},
         .latestVersion = QStringLiteral("1.6 beta"),
         .downloadUrl = kUrl},
        {.name = "ResultTwo",
         .stored = earlier,
         .answer = Answer(QStringLiteral("1.6"), QStringLiteral("2")),
         .after = earlier,
         .downloadUrl = kOldUrl,
         .errors = {QStringLiteral("INVALIDSERVERRESPONSE")}},
        {.name = "ThreeLines",
         .stored = earlier,
         .answer = QStringLiteral("<version>1.6</version>\n<url>%1</url>\n<result>1</result>\n")
                       .arg(kUrl),
         .after = earlier,
         .downloadUrl = kOldUrl,
         .errors = {QStringLiteral("INVALIDSERVERRESPONSE")}},
        {.name = "SpaceBeforeTheFirstTag",
         .stored = earlier,
         .answer = QLatin1Char(' ') + Answer(QStringLiteral("1.6")),
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("")}},
         .downloadUrl = kUrl},
        {.name = "ErrorAnswer",
         .stored = earlier,
         .answer = QStringLiteral("ERROR\r\n") + Answer(QStringLiteral("1.6")),
         .after = earlier,
         .downloadUrl = kOldUrl,
         .errors = {QStringLiteral("INVALIDSERVERRESPONSE")}},
        {.name = "HttpsFailsThenHttpAnswers",
         .stored = earlier,
         .service = Service::PlainHttpOnly,
         .popup = true,
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.6")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "NoServiceAtAllStillCountsTheRequest",
         .stored = earlier,
         .service = Service::None,
         .after = with(earlier, {{QStringLiteral("LastUpdateCheckCount"), QStringLiteral("1")}}),
         .downloadUrl = kOldUrl,
         .errors = {QStringLiteral("HTTPS Response:\r"), QStringLiteral("\r\rHTTP Response:\r")}},
        {.name = "NotificationsOff",
         .stored = {{QStringLiteral("ShowUpdate"), QStringLiteral("0")},
                    {QStringLiteral("LastUpdateCheck"), QStringLiteral("13.12.2026")},
                    {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("2")},
                    {QStringLiteral("InstalledVersion"), QStringLiteral("1.5")},
                    {QStringLiteral("HowMany"), QStringLiteral("4")}},
         .requestMade = false,
         .after = {{QStringLiteral("HowMany"), QStringLiteral("5")},
                   {QStringLiteral("LastUpdateCheck"), QStringLiteral("13.12.2026")},
                   {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("2")}}},
        {.name = "NotificationsNeitherOnNorOff",
         .stored = {{QStringLiteral("ShowUpdate"), QStringLiteral("2")}},
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.6")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "ChangedDateFormat",
         .stored = {{QStringLiteral("LastUpdateCheck"), QStringLiteral("12/14/26")},
                    {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("5")}},
         .popup = true,
         .after = {{QStringLiteral("LastUpdateCheck"), kToday},
                   {QStringLiteral("LastUpdateCheckCount"), QStringLiteral("1")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "HowManyGoesOnForTheSameVersion",
         .stored = {{QStringLiteral("InstalledVersion"), QStringLiteral("1.5")},
                    {QStringLiteral("HowMany"), QStringLiteral("7")}},
         .popup = true,
         .after = {{QStringLiteral("HowMany"), QStringLiteral("8")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "HowManyRestartsForANewVersion",
         .stored = {{QStringLiteral("InstalledVersion"), QStringLiteral("1.4")},
                    {QStringLiteral("HowMany"), QStringLiteral("7")}},
         .popup = true,
         .after = {{QStringLiteral("HowMany"), QStringLiteral("1")},
                   {QStringLiteral("InstalledVersion"), QStringLiteral("1.5")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "NegativeHowManyCountsAsNone",
         .stored = {{QStringLiteral("InstalledVersion"), QStringLiteral("1.5")},
                    {QStringLiteral("HowMany"), QStringLiteral("-3")}},
         .popup = true,
         .after = {{QStringLiteral("HowMany"), QStringLiteral("1")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "UnreadableMachineIdFailsTheCheck",
         .stored = earlier,
         .guidRaises = true,
         .after = earlier,
         .downloadUrl = kOldUrl,
         .errors = {QStringLiteral("Error: GUID generate problem!")}},
        {.name = "PlainHttpAnswerForgetsEarlierErrors",
         .stored = earlier,
         .service = Service::PlainHttpOnly,
         .guidRaises = true,
         .popup = true,
         .after = {{QStringLiteral("CurrentVersion"), QStringLiteral("1.6")}},
         .latestVersion = QStringLiteral("1.6"),
         .downloadUrl = kUrl},
        {.name = "StoreThatCannotBeOpenedFailsTheCheck",
         .storeBlocked = true,
         .errors = {QStringLiteral("Error: Registry open problem!")}},
    };
}

// Gives each test a fresh temporary folder and a certificate setting under which the HTTPS test
// server is accepted.
class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // The setting is static and shared by the whole process, so the old value is kept for
        // TearDown; otherwise later tests would run with the test certificate.
        m_savedCa = NetSettings::extraCaFile();
        NetSettings::setExtraCaFile(pellucor::test::TestCertificates::get().caFile);
        // A fatal failure here skips the test body, but TearDown still runs and restores the
        // setting.
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override { NetSettings::setExtraCaFile(m_savedCa); }

    // Builds inputs with fixed answers in place of the machine's own id, day, locale and system,
    // so the posted fields can be compared word for word. The functions capture by value, because
    // the thread test calls them after this method has returned.
    UpdateCheckInputs inputs(const QString &storePath, const QString &endpoint,
                             const QString &today, bool guidRaises) const {
        UpdateCheckInputs in;
        in.storePath = storePath;
        in.endpoint = endpoint;
        in.appCaption = QStringLiteral("KESTRIX - Pellucor");
        in.appVersion = QStringLiteral("1.5");
        in.machineGuid = [guidRaises]() -> QString {
            if (guidRaises)
                throw pellucor::Error(QStringLiteral("Unable to read /etc/machine-id"));
            return kGuid;
        };
        in.today = [today] {
            return today;
        };
        in.localeName = [] {
            return QStringLiteral("tr-TR");
        };
        in.osDescription = kOs;
        in.timeoutMs = 3000;
        return in;
    }

    QTemporaryDir m_folder;

private:
    QString m_savedCa;
};

} // namespace

TEST_F(UpdateCheck, FollowsTheDailyLimitTheAnswerAndTheDecision) {
    int caseNumber = 0;
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        // Rows get folders "1", "2" and so on, so that no row sees values stored by another.
        const QString folder = m_folder.filePath(QString::number(++caseNumber));
        QString storePath = folder + QStringLiteral("/KESTRIX/Pellucor/update-state.ini");
        if (c.storeBlocked) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // A plain file takes the place of the store's parent folder, so that folder cannot be
            // made and opening the store fails.
            pellucor::test::WriteFile(folder + QStringLiteral("/blocked"), "a file, not a folder");
            storePath = folder + QStringLiteral("/blocked/update-state.ini");
        } else {
            // Lives in this block alone, so the seeding store is gone before the check opens the
            // same path.
            const UpdateStore before(storePath);
            for (const auto &[name, value] : c.stored)
                before.writeString(name, value);
        }

        std::unique_ptr<UpdateService> service;
        QString endpoint;
        if (c.service == Service::None) {
            // Started just to obtain a port that was free; its destructor closes it at the end of
            // the block, and service stays null.
            UpdateService gone(TestServer::Scheme::Http, c.answer);
            endpoint = gone.endpoint(); // nothing listens there once it is gone
        } else {
            service = std::make_unique<UpdateService>(
                c.service == Service::Https ? TestServer::Scheme::Https : TestServer::Scheme::Http,
                c.answer);
            endpoint = service->endpoint();
        }

        UpdateCheckState state;
        // Runs on the calling thread, so the state is complete when it returns.
        RunUpdateCheck(inputs(storePath, endpoint, c.today, c.guidRaises), state);

        // A failed check is done as well; waiting code must look at CheckFailed to learn how it
        // ended.
        EXPECT_TRUE(state.done());
        EXPECT_EQ(state.ShowUpdatePopup, c.popup);
        EXPECT_EQ(state.LatestVersion, c.latestVersion);
        EXPECT_EQ(state.DownloadUrl, c.downloadUrl);
        EXPECT_EQ(state.CheckFailed, !c.errors.isEmpty()) << state.CheckErrors.toStdString();
        if (c.errors.isEmpty()) {
            EXPECT_TRUE(state.CheckErrors.isEmpty()) << state.CheckErrors.toStdString();
        }
        // Looks for parts of the text, since the rest of a network error depends on the system.
        for (const QString &error : c.errors)
            EXPECT_TRUE(state.CheckErrors.contains(error)) << state.CheckErrors.toStdString();

        if (c.storeBlocked) {
            EXPECT_EQ(state.store, nullptr);
        } else {
            ASSERT_NE(state.store, nullptr);
            EXPECT_EQ(state.store->path(), storePath);
            // A second store on the same path shows that the values reached the file and not
            // merely the memory of state.store.
            const UpdateStore after(storePath);
            for (const auto &[name, value] : c.after)
                EXPECT_EQ(after.readString(name), value) << name.toStdString();
            // The address is kept scrambled, never in clear.
            const QString storedUrl = after.readString(QStringLiteral("CurrentURL"));
            EXPECT_FALSE(storedUrl.contains(QLatin1String("kestrix")));
            // The stored address and DownloadUrl agree in all outcomes: the new address after a
            // good answer, the old one after a failure, and empty text where nothing was ever
            // stored.
            EXPECT_EQ(UnscrambleText(storedUrl), c.downloadUrl);
        }

        if (!service)
            continue;
        const QList<QStringList> posts = service->posts();
        // One post and no more: after an HTTPS answer there is no HTTP request, and a failed HTTPS
        // attempt never reaches the handler. Being fatal, it also guards first() below against an
        // empty list.
        ASSERT_EQ(posts.size(), c.requestMade ? 1 : 0);
        if (!c.requestMade)
            continue;
        // HowMany is raised before the request is built, so the value read after the run is the
        // one sent: a stored 7 is posted as 8. Without a store the count starts at 1.
        const QString howMany = c.storeBlocked
                                    ? QStringLiteral("1")
                                    : UpdateStore(storePath).readString(QStringLiteral("HowMany"));
        // The order matters, as the lists are compared whole. A machine id that raises still sends
        // its guid field, with an empty value.
        const QStringList expectedFields = {
            QStringLiteral("cmd=check"),
            QStringLiteral("appname=KESTRIX - Pellucor"),
            QStringLiteral("version=1.5"),
            QStringLiteral("os=") + kOs,
            QStringLiteral("local=tr-TR"),
            QStringLiteral("guid=") + (c.guidRaises ? QString() : kGuid),
            QStringLiteral("howmany=") + howMany,
        };
        EXPECT_EQ(posts.first(), expectedFields);
    }
}

// Unlike the machine id, a locale that raises removes its field altogether. The request still goes
// out.
TEST_F(UpdateCheck, FailingLocaleLeavesItsFieldOutAndFailsTheCheck) {
    UpdateService service(TestServer::Scheme::Https, Answer(QStringLiteral("1.6")));
    const QString storePath = m_folder.filePath(QStringLiteral("update-state.ini"));
    UpdateCheckInputs in = inputs(storePath, service.endpoint(), kToday, false);
    in.localeName = []() -> QString {
        throw pellucor::Error(QStringLiteral("no locale"));
    };
    UpdateCheckState state;
    RunUpdateCheck(in, state);

    // Compared in full, to show that the locale is the sole error. The answer offers 1.6, which
    // would bring up the popup on a first start; the recorded error holds it back.
    EXPECT_EQ(state.CheckErrors, QStringLiteral("Error: LocaleName2 problem!"));
    EXPECT_FALSE(state.ShowUpdatePopup);
    // Kept in a variable: a range over first() of the returned list would outlive the list.
    const auto posts = service.posts();
    ASSERT_EQ(posts.size(), 1);
    for (const QString &field : posts.first())
        EXPECT_FALSE(field.startsWith(QLatin1String("local="))) << field.toStdString();
}

TEST_F(UpdateCheck, TheCheckerThreadPublishesItsResult) {
    UpdateService service(TestServer::Scheme::Https, Answer(QStringLiteral("1.6")));
    // Declared before the checker, because the thread writes its result here and the state has to
    // outlive it.
    UpdateCheckState state;
    QPointer<TChecker> checker =
        new TChecker(inputs(m_folder.filePath(QStringLiteral("update-state.ini")),
                            service.endpoint(), kToday, false),
                     state);
    // Connected before start(), so a quick run cannot end unnoticed. The checker object belongs to
    // the thread that created it, so the deletion is carried out there and not on the thread that
    // has just ended. QPointer turns null once that has happened.
    QObject::connect(checker, &QThread::finished, checker, &QObject::deleteLater);
    checker->start();
    EXPECT_TRUE(pellucor::test::WaitFor([&] { return state.done(); }, 10000));
    EXPECT_TRUE(state.ShowUpdatePopup);
    EXPECT_EQ(state.DownloadUrl, kUrl);
    // It frees itself once it has ended.
    EXPECT_TRUE(pellucor::test::WaitFor([&] { return checker.isNull(); }, 5000));
}

// A program that ends while its check runs (the window closed within a second of start) must
// let the check finish rather than tear Qt and the network library down under it. This test
// runs itself again as such a program: its other half, below, starts a check that is still
// busy when its test, and so the program, ends.
TEST(UpdateCheckAtTheEnd, TheProgramWaitsForARunningCheckBeforeItEnds) {
    // The variable tells the two halves apart. It is set just for the child, where it also names
    // the store the parent will read; an ordinary run finds it empty and takes the parent's part.
    const QByteArray childStore = qgetenv("PELLUCOR_TEST_STORE_OF_A_CHECK_AT_THE_END");
    if (!childStore.isEmpty()) {
        UpdateCheckInputs in;
        in.storePath = QString::fromLocal8Bit(childStore);
        // The outcome of the request does not matter here, just that the check runs to its end.
        in.endpoint = QStringLiteral("127.0.0.1:1/php/check2.php");
        in.appCaption = QStringLiteral("KESTRIX - Pellucor");
        in.appVersion = QStringLiteral("1.5");
        in.machineGuid = [] {
            return kGuid;
        };
        in.today = [] {
            QThread::msleep(700); // still busy when the program ends
            return kToday;
        };
        in.localeName = [] {
            return QStringLiteral("tr-TR");
        };
        in.osDescription = kOs;
        in.timeoutMs = 3000;
        // Static, because the thread goes on writing to it after this function has returned; a
        // local would be gone by then.
        static UpdateCheckState state;
        auto *checker = new TChecker(in, state);
        checker->setParent(QCoreApplication::instance()); // deleted with it, once it has ended
        checker->start();
        // Returns during the 700 ms sleep, so the child's program begins to end with the check
        // still running.
        return;
    }

    QTemporaryDir folder;
    const QString store = folder.filePath(QStringLiteral("update-state.ini"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PELLUCOR_TEST_STORE_OF_A_CHECK_AT_THE_END"), store);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts the same executable with a filter that leaves just this suite. The child finds the
    // variable set and takes the first branch, so it starts no further process.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UpdateCheckAtTheEnd.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A crash shows up in the exit status; the exit code below means something only after a normal
    // exit.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The day is written once the slow step is over: the check got to its end.
    EXPECT_EQ(UpdateStore(store).readString(QStringLiteral("LastUpdateCheck")), kToday)
        << output.toStdString();
}

TEST(UpdateStoreFile, ReadsIntegersFromTextAndKeepsItsOwnFile) {
    QTemporaryDir folder;
    const QString path = UpdateStore::DefaultPath(folder.path(), QStringLiteral("KESTRIX"),
                                                  QStringLiteral("Pellucor"));
    EXPECT_EQ(path, folder.path() + QStringLiteral("/KESTRIX/Pellucor/update-state.ini"));
    {
        // The block ends this store before the next one opens the file, so the reads below depend
        // on what was written to disk.
        const UpdateStore store(path);
        store.writeInteger(QStringLiteral("HowMany"), 12);
        store.writeString(QStringLiteral("LastUpdateCheckCount"), QStringLiteral("many"));
        store.writeString(QStringLiteral("InstalledVersion"), QStringLiteral("1.5"));
    }
    const UpdateStore store(path);
    EXPECT_EQ(store.readInteger(QStringLiteral("HowMany"), 0), 12);
    // Text that is not a number gives the caller's default, here 7, just as the missing ShowUpdate
    // gives 1 below.
    EXPECT_EQ(store.readInteger(QStringLiteral("LastUpdateCheckCount"), 7), 7);
    EXPECT_EQ(store.readInteger(QStringLiteral("ShowUpdate"), 1), 1);
    EXPECT_EQ(store.readString(QStringLiteral("InstalledVersion")), QStringLiteral("1.5"));
    // Fixes the file byte for byte: one section, no spaces around the equals sign, and the keys in
    // the order they were first written.
    EXPECT_EQ(
        pellucor::test::ReadFile(path),
        QByteArray("[Settings]\nHowMany=12\nLastUpdateCheckCount=many\nInstalledVersion=1.5\n"));
}
