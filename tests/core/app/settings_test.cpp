/*
 * Pins down the settings file's format and the built-in values behind it. A fixture points
 * Settings at settings.ini in a temporary directory; the tests either store raw bytes and check
 * what load() makes of them, or call the write functions and compare the resulting file. Loading
 * turns missing or unusable values into defaults and does not create the file, while each write
 * updates its own keys in place. The last tests cover long texts, paths that must be refused, and
 * deletion.
 */
#include "core/app/app_folders.h"
#include "core/app/settings.h"
#include "core/error.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace pellucor;

namespace {

// Expected built-in texts for Agent and IgnoreExtensions. They are compared both when there is no
// file and when the stored value is empty, so a change to either default has to be repeated here.
const QString kAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/87.0.4280.88 Safari/537.36");
const QString kIgnoreExtensions =
    QStringLiteral("css ico jpg jpeg png gif bmp svg tif tiff webp js exe zip rar 7z apk dmg pdf "
                   "doc docx xls xlsx ppt pptx");

// Shared setup: a temporary directory with a Settings object on a file that does not exist yet,
// plus helpers to write and read that file directly, past the class under test.
class SettingsFile : public ::testing::Test {
protected:
    // The default download folder is passed as a function, which looks at the desktop when it is
    // called and not when Settings is built. The Desktop folder is named but not created, so the
    // first candidate name is free until a test makes it.
    SettingsFile()
        : m_path(m_dir.filePath(QStringLiteral("settings.ini"))),
          m_desktop(m_dir.filePath(QStringLiteral("Desktop"))),
          m_settings(m_path, [this] { return DefaultDownloadFolder(m_desktop); }) {}

    // Replaces the whole file. The ASSERT leaves this helper alone, not the calling test, so a
    // failed open is reported and the test then carries on.
    void store(const QByteArray &contents) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // The file with one stored key, or with the section alone.
    void storeKey(const QString &key, const std::optional<QString> &value) {
        // storeKey("Recursive", "0") writes "[Settings]\nRecursive=0\n". An empty string still
        // writes "Recursive=", while nullopt leaves the line out, which lets the tables tell an
        // empty value from a missing key.
        store("[Settings]\n" + (value ? (key + QLatin1Char('=') + *value).toUtf8() + '\n' : ""));
    }
    QByteArray contents() const {
        QFile file(m_path);
        // A missing file reads as empty, the same as a file without contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The order of declaration matters: m_path and m_desktop are built from m_dir, and m_settings
    // from m_path. The directory is destroyed last and takes the files with it.
    QTemporaryDir m_dir;
    QString m_path;
    QString m_desktop;
    Settings m_settings;
};

} // namespace

// The reference list of defaults. The timeouts are kept as text, not as numbers, which is why they
// are compared with strings.
TEST_F(SettingsFile, WithoutAFileEveryOptionHasItsBuiltInValue) {
    const AppOptions options = m_settings.load();
    EXPECT_EQ(options.startUrl, QStringLiteral("https://www.kestrix.example/"));
    EXPECT_FALSE(options.showOptions);
    EXPECT_EQ(options.scope, ScopeMode::DomainNameOnly);
    EXPECT_TRUE(options.recursive);
    EXPECT_EQ(options.connectionTimeout, QStringLiteral("5000"));
    EXPECT_EQ(options.responseTimeout, QStringLiteral("5000"));
    EXPECT_EQ(options.agent, kAgent);
    EXPECT_EQ(options.fileExtensions, QStringLiteral("js css"));
    EXPECT_EQ(options.ignoreExtensions, kIgnoreExtensions);
    EXPECT_EQ(options.ignoreUrls, QStringLiteral("https://www.kestrix.example/unwanted/*"));
    EXPECT_EQ(options.downloadDirectory, m_desktop + QStringLiteral("/WebsiteDownloads"));
    EXPECT_EQ(options.minimumFilesize, 1024);
    EXPECT_EQ(options.fileLimit, 9999);
    EXPECT_TRUE(options.showErrors);
    EXPECT_TRUE(options.zlibCompression);
    EXPECT_FALSE(QFileInfo::exists(m_path)); // reading creates nothing
}

TEST_F(SettingsFile, FirstStartLeavesRecursiveAndTheDownloadFolderInTheFile) {
    // load() fills in every default, yet just these two keys are written. The others stay absent,
    // so they go on following the built-in values.
    m_settings.writeStartUpValues(m_settings.load());
    EXPECT_EQ(contents(), "[Settings]\nRecursive=1\nDownloadDirectory=" + m_desktop.toUtf8() +
                              "/WebsiteDownloads\n");

    // The next start keeps the stored folder even though the default would now move on.
    QDir().mkpath(m_desktop + QStringLiteral("/WebsiteDownloads"));
    // The folder now exists, so DefaultDownloadFolder would answer WebsiteDownloads2. Had the
    // first start not stored its choice, the download folder would change from one start to the
    // next.
    const AppOptions options = m_settings.load();
    EXPECT_EQ(options.downloadDirectory, m_desktop + QStringLiteral("/WebsiteDownloads"));
    // Running the start-up step again must leave the same bytes: the two lines are replaced, not
    // added a second time.
    m_settings.writeStartUpValues(options);
    EXPECT_EQ(contents(), "[Settings]\nRecursive=1\nDownloadDirectory=" + m_desktop.toUtf8() +
                              "/WebsiteDownloads\n");
}

// Each option has one exact text that moves it away from its default, and anything else, a missing
// key included, gives the default. ShowOptions turns on for "1", Recursive turns off for "0", and
// ShowErrors and ZlibCompression turn off for "OFF" in capitals. So "off" and "0" leave ShowErrors
// on.
TEST_F(SettingsFile, CheckMarksCompareExactly) {
    const struct {
        const char *key;
        std::optional<QString> stored;
        // A pointer to member lets one loop check different options; the two integer and text
        // tables below do the same.
        bool AppOptions::*field;
        bool expected;
    } cases[] = {
        {"ShowOptions", QStringLiteral("1"), &AppOptions::showOptions, true},
        {"ShowOptions", QStringLiteral("0"), &AppOptions::showOptions, false},
        {"ShowOptions", QStringLiteral("ON"), &AppOptions::showOptions, false},
        {"ShowOptions", std::nullopt, &AppOptions::showOptions, false},
        {"Recursive", QStringLiteral("0"), &AppOptions::recursive, false},
        {"Recursive", QStringLiteral("1"), &AppOptions::recursive, true},
        {"Recursive", QStringLiteral("no"), &AppOptions::recursive, true},
        {"Recursive", QStringLiteral(""), &AppOptions::recursive, true},
        {"Recursive", std::nullopt, &AppOptions::recursive, true},
        {"ShowErrors", QStringLiteral("OFF"), &AppOptions::showErrors, false},
        {"ShowErrors", QStringLiteral("off"), &AppOptions::showErrors, true},
        {"ShowErrors", QStringLiteral("0"), &AppOptions::showErrors, true},
        {"ShowErrors", std::nullopt, &AppOptions::showErrors, true},
        {"ZlibCompression", QStringLiteral("OFF"), &AppOptions::zlibCompression, false},
        {"ZlibCompression", QStringLiteral("Off"), &AppOptions::zlibCompression, true},
        {"ZlibCompression", QStringLiteral("ON"), &AppOptions::zlibCompression, true},
    };
    for (const auto &c : cases) {
        storeKey(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(m_settings.load().*c.field, c.expected)
            << c.key << "=" << c.stored.value_or(QStringLiteral("(absent)")).toStdString();
    }
}

// Two stored keys give one of three modes. SubDomainOnly=1 wins even when DomainOnly is 1 too,
// both at 0 mean all domains, and the remaining rows, with missing or unknown values, fall back to
// the domain name alone.
TEST_F(SettingsFile, ScopePairSelectsOneRadioButton) {
    const struct {
        std::optional<QString> domainOnly;
        std::optional<QString> subDomainOnly;
        ScopeMode expected;
    } cases[] = {
        {std::nullopt, std::nullopt, ScopeMode::DomainNameOnly},
        {QStringLiteral("1"), QStringLiteral("0"), ScopeMode::DomainNameOnly},
        {QStringLiteral("0"), QStringLiteral("1"), ScopeMode::SubdomainNameOnly},
        {QStringLiteral("1"), QStringLiteral("1"), ScopeMode::SubdomainNameOnly},
        {QStringLiteral("0"), QStringLiteral("0"), ScopeMode::AllDomainNames},
        {QStringLiteral("0"), std::nullopt, ScopeMode::DomainNameOnly},
        {QStringLiteral("yes"), QStringLiteral("no"), ScopeMode::DomainNameOnly},
    };
    for (const auto &c : cases) {
        QByteArray file = "[Settings]\n";
        // A missing optional leaves its line out entirely, which is not the same as storing "0": 0
        // with 0 gives AllDomainNames, but 0 with no second key gives DomainNameOnly.
        if (c.domainOnly)
            file += "DomainOnly=" + c.domainOnly->toUtf8() + '\n';
        if (c.subDomainOnly)
            file += "SubDomainOnly=" + c.subDomainOnly->toUtf8() + '\n';
        store(file);
        EXPECT_EQ(m_settings.load().scope, c.expected) << file.toStdString();
    }

    // Each write must set both keys, because the file still holds the previous mode. Going from
    // SubdomainNameOnly to DomainNameOnly with SubDomainOnly left at 1 would read back as
    // SubdomainNameOnly.
    for (ScopeMode scope :
         {ScopeMode::AllDomainNames, ScopeMode::SubdomainNameOnly, ScopeMode::DomainNameOnly}) {
        m_settings.writeScope(scope);
        EXPECT_EQ(m_settings.load().scope, scope);
    }
}

// Numbers outside the range are moved to the nearest end, so 99 gives 16 and -1 gives 1. Text that
// is no number gives the default 4, as does a missing key.
TEST_F(SettingsFile, ConnectionsStayWithinOneToSixteen) {
    const struct {
        std::optional<QString> stored;
        int expected;
    } cases[] = {{QStringLiteral("8"), 8},  {QStringLiteral("0"), 1}, {QStringLiteral("99"), 16},
                 {QStringLiteral("-1"), 1}, {QStringLiteral("x"), 4}, {std::nullopt, 4}};
    for (const auto &c : cases) {
        storeKey(QStringLiteral("Connections"), c.stored);
        EXPECT_EQ(m_settings.load().connections, c.expected)
            << c.stored.value_or(QStringLiteral("(absent)")).toStdString();
    }
    m_settings.writeConnections(6);
    EXPECT_EQ(m_settings.load().connections, 6);
}

// Accepts decimal, or hex after 0x or 0X, and the whole text must be a number: "12kB" and "0x1G"
// give the default and not the part before the bad character. "0X1f" is 16 + 15 = 31. FileLimit is
// then held between 1 and 999999999, whereas MinimumFilesize takes any value that parses, even -5.
TEST_F(SettingsFile, IntegersReadDecimalOrHexWithTheirDefaults) {
    const struct {
        const char *key;
        std::optional<QString> stored;
        // The field is 64 bits wide, but stored values must fit a signed 32-bit integer.
        // 2147483647 is taken, 2147483648 gives the default, and 0x80000000 does too instead of
        // wrapping to a negative number.
        qint64 AppOptions::*field;
        qint64 expected;
    } cases[] = {
        {"MinimumFilesize", QStringLiteral("2048"), &AppOptions::minimumFilesize, 2048},
        {"MinimumFilesize", QStringLiteral("0"), &AppOptions::minimumFilesize, 0},
        {"MinimumFilesize", QStringLiteral("-5"), &AppOptions::minimumFilesize, -5},
        {"MinimumFilesize", QStringLiteral("0X1f"), &AppOptions::minimumFilesize, 31},
        {"MinimumFilesize", QStringLiteral("0x"), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", QStringLiteral("0x1G"), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", QStringLiteral("12kB"), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", QStringLiteral(""), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", QStringLiteral("2147483647"), &AppOptions::minimumFilesize, 2147483647},
        {"MinimumFilesize", QStringLiteral("2147483648"), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", QStringLiteral("0x80000000"), &AppOptions::minimumFilesize, 1024},
        {"MinimumFilesize", std::nullopt, &AppOptions::minimumFilesize, 1024},
        {"FileLimit", QStringLiteral("0"), &AppOptions::fileLimit, 1},
        {"FileLimit", QStringLiteral("0x10"), &AppOptions::fileLimit, 16},
        {"FileLimit", QStringLiteral("250"), &AppOptions::fileLimit, 250},
        {"FileLimit", QStringLiteral("-3"), &AppOptions::fileLimit, 1},
        {"FileLimit", QStringLiteral("1000000000"), &AppOptions::fileLimit, 999999999},
        {"FileLimit", QStringLiteral("many"), &AppOptions::fileLimit, 9999},
        {"FileLimit", std::nullopt, &AppOptions::fileLimit, 9999},
    };
    for (const auto &c : cases) {
        storeKey(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(m_settings.load().*c.field, c.expected)
            << c.key << "=" << c.stored.value_or(QStringLiteral("(absent)")).toStdString();
    }
}

// StartURL and IgnoreURLs hold several lines, with each break stored as the text #13#10, and are
// decoded on loading. The single-line options are not decoded, so FileExtensions keeps "#13#10" as
// it stands. Nothing is trimmed or validated: " 7000 " and "abc" come back unchanged as timeouts.
// An empty value counts as missing.
TEST_F(SettingsFile, TextsAreTakenAsStoredAndEmptyBringsBackTheDefault) {
    const struct {
        const char *key;
        QString stored;
        QString AppOptions::*field;
        QString expected;
    } cases[] = {
        {"StartURL", QStringLiteral("http://a.test/#13#10http://b.test/"), &AppOptions::startUrl,
         QStringLiteral("http://a.test/\r\nhttp://b.test/")},
        {"StartURL", QStringLiteral("http://a.test/x#13#10y"), &AppOptions::startUrl,
         QStringLiteral("http://a.test/x\r\ny")},
        {"StartURL", QStringLiteral(""), &AppOptions::startUrl,
         QStringLiteral("https://www.kestrix.example/")},
        {"IgnoreURLs", QStringLiteral("*.test/a/*#13#10*.test/b/*"), &AppOptions::ignoreUrls,
         QStringLiteral("*.test/a/*\r\n*.test/b/*")},
        {"IgnoreURLs", QStringLiteral(""), &AppOptions::ignoreUrls,
         QStringLiteral("https://www.kestrix.example/unwanted/*")},
        {"ConnectionTimeout", QStringLiteral("abc"), &AppOptions::connectionTimeout,
         QStringLiteral("abc")},
        {"ConnectionTimeout", QStringLiteral(""), &AppOptions::connectionTimeout,
         QStringLiteral("5000")},
        {"ResponseTimeout", QStringLiteral(" 7000 "), &AppOptions::responseTimeout,
         QStringLiteral(" 7000 ")},
        {"ResponseTimeout", QStringLiteral(""), &AppOptions::responseTimeout,
         QStringLiteral("5000")},
        {"Agent", QStringLiteral("Bot/1.0 (a=b)"), &AppOptions::agent,
         QStringLiteral("Bot/1.0 (a=b)")},
        {"Agent", QStringLiteral(""), &AppOptions::agent, kAgent},
        {"FileExtensions", QStringLiteral("pdf zip"), &AppOptions::fileExtensions,
         QStringLiteral("pdf zip")},
        {"FileExtensions", QStringLiteral(""), &AppOptions::fileExtensions,
         QStringLiteral("js css")},
        {"FileExtensions", QStringLiteral("#13#10"), &AppOptions::fileExtensions,
         QStringLiteral("#13#10")},
        {"IgnoreExtensions", QStringLiteral("css"), &AppOptions::ignoreExtensions,
         QStringLiteral("css")},
        {"IgnoreExtensions", QStringLiteral(""), &AppOptions::ignoreExtensions, kIgnoreExtensions},
        {"DownloadDirectory", QStringLiteral("/data/Ünïcode dl"), &AppOptions::downloadDirectory,
         QStringLiteral("/data/Ünïcode dl")},
        {"DownloadDirectory", QStringLiteral(""), &AppOptions::downloadDirectory,
         m_desktop + QStringLiteral("/WebsiteDownloads")},
    };
    for (const auto &c : cases) {
        // The key is written as UTF-8, so the DownloadDirectory case also checks that characters
        // outside ASCII survive reading.
        storeKey(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(m_settings.load().*c.field, c.expected) << c.key << "=" << c.stored.toStdString();
    }
}

// Fixes the spelling of every key and the form of its value, which files already on users' disks
// depend on. ShowErrors and ZlibCompression use ON and OFF where the other check marks use 1 and
// 0, and load() compares exactly, so writing the wrong form would quietly read back as the
// default.
TEST_F(SettingsFile, EachWriteStoresItsKeyInItsOwnForm) {
    const struct {
        // The write functions can be called on a const Settings, since what they change is the
        // file and not the object.
        std::function<void(const Settings &)> write;
        const char *lines;
    } cases[] = {
        {[](const Settings &s) {
             s.writeStartUrl(QStringLiteral("http://a.test/\r\nhttp://b.test/"));
         },
         "StartURL=http://a.test/#13#10http://b.test/\n"},
        {[](const Settings &s) { s.writeShowOptions(true); }, "ShowOptions=1\n"},
        {[](const Settings &s) { s.writeScope(ScopeMode::DomainNameOnly); },
         "DomainOnly=1\nSubDomainOnly=0\n"},
        {[](const Settings &s) { s.writeScope(ScopeMode::SubdomainNameOnly); },
         "DomainOnly=0\nSubDomainOnly=1\n"},
        {[](const Settings &s) { s.writeScope(ScopeMode::AllDomainNames); },
         "DomainOnly=0\nSubDomainOnly=0\n"},
        {[](const Settings &s) { s.writeRecursive(false); }, "Recursive=0\n"},
        {[](const Settings &s) { s.writeConnectionTimeout(QStringLiteral(" 50 ")); },
         "ConnectionTimeout= 50 \n"},
        {[](const Settings &s) { s.writeResponseTimeout(QStringLiteral("9000")); },
         "ResponseTimeout=9000\n"},
        {[](const Settings &s) { s.writeAgent(QStringLiteral("Bot/2")); }, "Agent=Bot/2\n"},
        {[](const Settings &s) { s.writeFileExtensions(QStringLiteral("pdf")); },
         "FileExtensions=pdf\n"},
        {[](const Settings &s) { s.writeIgnoreExtensions(QStringLiteral("js")); },
         "IgnoreExtensions=js\n"},
        {[](const Settings &s) { s.writeIgnoreUrls(QStringLiteral("a\r\nb")); },
         "IgnoreURLs=a#13#10b\n"},
        {[](const Settings &s) { s.writeDownloadDirectory(QStringLiteral("/dl")); },
         "DownloadDirectory=/dl\n"},
        {[](const Settings &s) { s.writeMinimumFilesize(0); }, "MinimumFilesize=0\n"},
        {[](const Settings &s) { s.writeFileLimit(16); }, "FileLimit=16\n"},
        {[](const Settings &s) { s.writeShowErrors(false); }, "ShowErrors=OFF\n"},
        {[](const Settings &s) { s.writeZlibCompression(true); }, "ZlibCompression=ON\n"},
        {[](const Settings &s) { s.writeCookiesFile(QStringLiteral("/home/u/cookies.txt")); },
         "CookiesFile=/home/u/cookies.txt\n"},
        {[](const Settings &s) { s.writeProxy(QStringLiteral("none")); }, "Proxy=none\n"},
        {[](const Settings &s) { s.writeHeaders(QStringLiteral("A: 1\r\nB: 2")); },
         "Headers=A: 1#13#10B: 2\n"},
        {[](const Settings &s) { s.writeSendReferer(true); }, "SendReferer=1\n"},
        {[](const Settings &s) { s.writeUseNetrc(true); }, "UseNetrc=1\n"},
        {[](const Settings &s) { s.writeDelay(1500); }, "Delay=1500\n"},
        {[](const Settings &s) { s.writeDelaySpread(false); }, "DelaySpread=0\n"},
        {[](const Settings &s) { s.writeRespectRobots(true); }, "RespectRobots=1\n"},
    };
    for (const auto &c : cases) {
        // Without this the lines of earlier cases would pile up. It also means that each write
        // must create the file and its section header by itself.
        QFile::remove(m_path);
        c.write(m_settings);
        EXPECT_EQ(contents(), QByteArray("[Settings]\n") + c.lines);
    }
}

TEST_F(SettingsFile, WritesKeepOtherKeysLinesAndTheirOrder) {
    store("; written by hand\n"
          "[Settings]\n"
          "Agent=Bot/1\n"
          "Recursive=1\n"
          "Unknown=kept\n"
          "\n"
          "[Other]\n"
          "Recursive=1\n");
    // Replaced where it stands; the key of the same name in [Other] must not be touched.
    m_settings.writeRecursive(false);
    // A new key goes after the section's last line with text, ahead of the blank line, so the gap
    // before [Other] is kept.
    m_settings.writeFileLimit(5);
    EXPECT_EQ(contents(), "; written by hand\n"
                          "[Settings]\n"
                          "Agent=Bot/1\n"
                          "Recursive=0\n"
                          "Unknown=kept\n"
                          "FileLimit=5\n"
                          "\n"
                          "[Other]\n"
                          "Recursive=1\n");
}

TEST_F(SettingsFile, EveryOptionRoundTripsThroughTheFile) {
    // The values differ from the built-in ones where those are checked above, for example
    // fileLimit 3 against 9999. A write that did nothing, or stored under a key that load() does
    // not read, would then bring back the default and fail the comparison.
    AppOptions written;
    written.startUrl = QStringLiteral("http://a.test/\r\nhttp://b.test/");
    written.showOptions = true;
    written.scope = ScopeMode::AllDomainNames;
    written.recursive = false;
    written.connectionTimeout = QStringLiteral("1500");
    // Text that is not a number must survive too, as timeouts are stored unchecked.
    written.responseTimeout = QStringLiteral("x");
    written.agent = QStringLiteral("Bot/3");
    written.fileExtensions = QStringLiteral("pdf zip");
    written.ignoreExtensions = QStringLiteral("png");
    written.ignoreUrls = QStringLiteral("*/private/*\r\n*/tmp/*");
    written.downloadDirectory = QStringLiteral("/srv/downloads");
    written.minimumFilesize = 0;
    written.fileLimit = 3;
    written.showErrors = false;
    written.zlibCompression = false;
    written.cookiesFile = QStringLiteral("/home/u/cookies.txt");
    written.proxy = QStringLiteral("http://proxy.test:3128");
    written.headers = QStringLiteral("Accept-Language: en\r\nX-Token: t");
    written.sendReferer = true;
    written.useNetrc = true;
    written.delayMs = 1500;
    written.delaySpread = true;
    written.respectRobots = true;

    // Each call is a separate update of the same file, so the final comparison also proves that
    // later writes keep the keys stored by earlier ones.
    m_settings.writeStartUrl(written.startUrl);
    m_settings.writeShowOptions(written.showOptions);
    m_settings.writeScope(written.scope);
    m_settings.writeRecursive(written.recursive);
    m_settings.writeConnectionTimeout(written.connectionTimeout);
    m_settings.writeResponseTimeout(written.responseTimeout);
    m_settings.writeAgent(written.agent);
    m_settings.writeFileExtensions(written.fileExtensions);
    m_settings.writeIgnoreExtensions(written.ignoreExtensions);
    m_settings.writeIgnoreUrls(written.ignoreUrls);
    m_settings.writeDownloadDirectory(written.downloadDirectory);
    m_settings.writeMinimumFilesize(written.minimumFilesize);
    m_settings.writeFileLimit(written.fileLimit);
    m_settings.writeShowErrors(written.showErrors);
    m_settings.writeZlibCompression(written.zlibCompression);
    m_settings.writeCookiesFile(written.cookiesFile);
    m_settings.writeProxy(written.proxy);
    m_settings.writeHeaders(written.headers);
    m_settings.writeSendReferer(written.sendReferer);
    m_settings.writeUseNetrc(written.useNetrc);
    m_settings.writeDelay(written.delayMs);
    m_settings.writeDelaySpread(written.delaySpread);
    m_settings.writeRespectRobots(written.respectRobots);

    // One comparison of whole objects; a new option belongs both in the assignments above and in
    // the list of writes.
    EXPECT_EQ(m_settings.load(), written);
    // Replacing the file leaves no temporary file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("settings.ini")});
}

// In a multi-line option LF, CR and CR LF each become one #13#10, while in a single-line option
// each becomes a single space. If breaks reached the file, the Agent text would add a second
// [Settings] header and a Recursive=0 line, which load() could then take for real settings.
TEST_F(SettingsFile, LineBreaksNeverSpillIntoAnotherLine) {
    // A text edit joins lines with LF; a stray CR may come from pasted text.
    m_settings.writeStartUrl(QStringLiteral("http://a.test/\nhttp://b.test/\rhttp://c.test/"));
    m_settings.writeIgnoreUrls(QStringLiteral("x\n"));
    m_settings.writeAgent(QStringLiteral("Bot\r\n[Settings]\nRecursive=0"));
    EXPECT_EQ(contents(), "[Settings]\n"
                          "StartURL=http://a.test/#13#10http://b.test/#13#10http://c.test/\n"
                          "IgnoreURLs=x#13#10\n"
                          "Agent=Bot [Settings] Recursive=0\n");
    const AppOptions options = m_settings.load();
    EXPECT_EQ(options.startUrl,
              QStringLiteral("http://a.test/\r\nhttp://b.test/\r\nhttp://c.test/"));
    // The text comes back with CR LF whichever break went in, so "x\n" does not return unchanged.
    EXPECT_EQ(options.ignoreUrls, QStringLiteral("x\r\n"));
    // Still the default: Recursive=0 is just part of the Agent value.
    EXPECT_TRUE(options.recursive);
}

// Looks at the encoded bytes themselves, through both multi-line options. A pair counts as one
// break in the order CR LF alone, so "a\r\r\nb\n" holds three breaks: the lone CR, the CR LF and
// the final LF.
TEST_F(SettingsFile, MultiLineBoxesStoreEachBreakOnceAndEveryCharacterAsUtf8) {
    const struct {
        QString text;
        QByteArray stored;
    } cases[] = {
        {QString(), ""},
        {QStringLiteral("\r\n"), "#13#10"},
        {QStringLiteral("caf\u00E9\r\n\U0001F600/x"), "caf\xC3\xA9#13#10\xF0\x9F\x98\x80/x"},
        // LF then CR is two breaks, as are CR then CR LF; a break at the end is kept.
        {QStringLiteral("a\n\rb"), "a#13#10#13#10b"},
        {QStringLiteral("a\r\r\nb\n"), "a#13#10#13#10b#13#10"},
        {QStringLiteral("\u20AC\n\u20AC"), "\xE2\x82\xAC#13#10\xE2\x82\xAC"},
        // A lone surrogate becomes the replacement character, before its break.
        {QString(QChar(0xD800)) + u'\n', "\xEF\xBF\xBD#13#10"},
    };
    for (const auto &c : cases) {
        // Starts each case without a file, so the expected contents are the header and the two
        // lines in the order of the calls.
        QFile::remove(m_path);
        m_settings.writeStartUrl(c.text);
        m_settings.writeIgnoreUrls(c.text);
        // An empty text is stored as a key with nothing after the equals sign, which load() would
        // answer with the built-in value.
        EXPECT_EQ(contents(),
                  "[Settings]\nStartURL=" + c.stored + "\nIgnoreURLs=" + c.stored + "\n")
            << c.stored.toStdString();
    }
}

// Guards against a fixed-size buffer or line limit when reading, which would cut a long list short
// without an error.
TEST_F(SettingsFile, LongValuesAreReadWhole) {
    QStringList urls;
    for (int i = 0; i < 4000; ++i)
        urls.append(QStringLiteral("https://site%1.test/some/long/path/page.html").arg(i));
    const QString text = urls.join(QStringLiteral("\r\n"));
    // Each address has at least 43 characters, so 4000 of them come to more than 172000. The check
    // keeps the test meaningful if the pattern or the count is changed.
    ASSERT_GT(text.size(), 100000);

    m_settings.writeStartUrl(text);
    m_settings.writeRecursive(false); // a later write of another key keeps the list whole
    EXPECT_EQ(m_settings.load().startUrl, text);
}

// Five paths that cannot serve as a settings file. For each one load() must fall back to the
// defaults without raising, and a write must raise Error with the path in its message, leaving
// whatever the path leads to as it was.
TEST_F(SettingsFile, RefusedWriteRaisesWithTheFullPath) {
    const QString inMissingFolder = m_dir.filePath(QStringLiteral("missing/settings.ini"));
    const QString isFolder = m_dir.filePath(QStringLiteral("folder.ini"));
    QDir().mkpath(isFolder);
    // Nothing is read or written through a link or from a pipe: a link would carry the writes
    // to whatever file it names, a pipe would never give the settings back.
    const QByteArray victim = "root:x:0:0:root:/root:/bin/bash\n";
    const QString victimPath = m_dir.filePath(QStringLiteral("passwd"));
    store(victim);
    // store() can write to m_path alone, so the file is made there and then renamed to become the
    // link's target.
    ASSERT_TRUE(QFile::rename(m_path, victimPath));
    const QString link = m_dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(victimPath, link));
    // The target is left missing on purpose: following this link would create a file instead of
    // changing one.
    const QString dangling = m_dir.filePath(QStringLiteral("dangling.ini"));
    const QString danglingTarget = m_dir.filePath(QStringLiteral("created-through-a-link"));
    ASSERT_TRUE(QFile::link(danglingTarget, dangling));
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.ini"));
    // Opening a pipe for reading normally waits until someone opens it for writing, so a load()
    // that did not check the file type first would hang the test here rather than fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    for (const QString &path : {inMissingFolder, isFolder, link, dangling, pipe}) {
        // A fixed default folder that appears in none of the files, so getting it back shows that
        // the built-in value was used.
        const Settings settings(path, [] { return QStringLiteral("/downloads"); });
        EXPECT_EQ(settings.load().downloadDirectory, QStringLiteral("/downloads"))
            << path.toStdString();
        // Catches the error by hand because the message is compared as well. If no error comes,
        // ADD_FAILURE reports it and the loop goes on to the remaining paths.
        try {
            settings.writeRecursive(true);
            ADD_FAILURE() << path.toStdString() << ": no error";
        } catch (const Error &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unable to write to ") + path);
        }
    }
    // The link must still be a link to the same target. Replacing it with a regular file would
    // leave the target intact, but it is still a write that should have been refused.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), victimPath);
    QFile target(victimPath);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), victim);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(danglingTarget));
}

// Resetting works by removing the file, after which load() finds nothing and returns the built-in
// values.
TEST_F(SettingsFile, ResetToDefaultsDeletesTheFile) {
    // Stores a value other than the default, so that showErrors being true further down can come
    // only from the deletion.
    m_settings.writeShowErrors(false);
    EXPECT_TRUE(m_settings.deleteFile());
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(m_settings.load().showErrors);
    EXPECT_TRUE(m_settings.deleteFile()); // nothing left to delete is no failure
}
