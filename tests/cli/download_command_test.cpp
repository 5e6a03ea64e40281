/*
 * Runs the command-line program against HTTP servers inside the test process and judges it from
 * outside: by exit code, standard output, standard error, what the target folder holds and which
 * requests the server saw. The usual path is to publish files on a server, encode their addresses
 * as a list, pass that to RunCli as a file or as standard input, then compare. Exit codes checked
 * here are 0 for success, 2 for refused arguments or an unusable folder, 3 when some request
 * failed, 128 plus the signal number after an interrupt, and -1 for a killed process. Tests that
 * interrupt or kill a run pass a callback that watches progress and sends the signal. The last
 * test differs: it formats progress figures directly, without a process.
 */
#include "cli/console_download_host.h"
#include "cli_process.h"
#include "core/downloader/partial_folder.h"
#include "core/text/list_file.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>

using namespace pellucor::test;
using pellucor::EncodeListFile;

// Three ways of giving the same addresses must lead to the same folder and the same messages: a
// list file, "-" for standard input, and no operand, which also reads standard input.
TEST(CliDownload, DownloadsAListFromAFileOrStandardInput) {
    FixtureSite site;
    const QString one = site.site(QStringLiteral("/files/one.pdf")),
                  two = site.site(QStringLiteral("/files/two.zip")),
                  small = site.site(QStringLiteral("/B.pdf"));
    QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("files.txt"));
    // Address one stands in this list twice, so the file holds four entries. The progress checks
    // below still expect a total of 3, so a repeat has to be dropped before the entries are
    // counted.
    WriteFile(listPath, EncodeListFile({one, two, small, one})); // the export format
    // Plain text: no byte order mark, LF, blanks and empty lines.
    const QByteArray plain = (QStringLiteral(" ") + one + QStringLiteral("\n\n") + two +
                              QStringLiteral("\n\t\n") + small + QStringLiteral("\n"))
                                 .toUtf8();
    struct Case {
        QString operand; // empty: none
        QByteArray input;
    };
    const Case cases[] = {{listPath, {}}, {QStringLiteral("-"), plain}, {QString(), plain}};
    int n = 0;
    for (const Case &c : cases) {
        // A folder per case (out1, out2, out3) keeps a file saved by an earlier case from passing
        // for this one's, and keeps names from colliding and being numbered.
        const QString out = dir.filePath(QStringLiteral("out%1").arg(++n));
        // The upper-case PDF has to match the lower-case ending of one.pdf, which is expected
        // below under its unchanged name.
        QStringList arguments = {QStringLiteral("download"), QStringLiteral("--to"), out,
                                 QStringLiteral("--ext"), QStringLiteral("PDF zip")};
        // With no operand the argument is left out altogether. Passing the empty string would hand
        // the program a positional argument and test something else.
        if (!c.operand.isEmpty())
            arguments.append(c.operand);
        const CliRun run = RunCli(arguments, c.input);
        const std::string label = c.operand.toStdString() + " " + run.err.toStdString();

        EXPECT_EQ(run.exitCode, 0) << label;
        // Entries also reports names that start with a dot, as later tests rely on, so this exact
        // comparison shows too that no .pellucor-partial folder stays behind after a normal run.
        EXPECT_EQ(Entries(out), QStringList({QStringLiteral("one.pdf"), QStringLiteral("two.zip")}))
            << label; // B.pdf too small
        EXPECT_EQ(ReadFile(out + QStringLiteral("/one.pdf")), FixtureSite::FileBody(2000));
        EXPECT_EQ(ReadFile(out + QStringLiteral("/two.zip")), FixtureSite::FileBody(3000));
        // Progress and summary belong on standard error. Standard output stays empty for a
        // download, whereas crawl uses it for the addresses found.
        EXPECT_TRUE(run.out.isEmpty());
        // Not a terminal: one plain line per entry; each address is fetched once.
        EXPECT_TRUE(run.err.contains(QStringLiteral("Downloading %1... (1 / 3)").arg(one).toUtf8()))
            << label;
        // The small file is the last of three distinct addresses. Had the repeat in the list file
        // been counted, the first case would show a total of 4 here.
        EXPECT_TRUE(
            run.err.contains(QStringLiteral("Downloading %1... (3 / 3)").arg(small).toUtf8()))
            << label;
        // The numbers add up to the list: 2 saved + 1 deleted + 0 failed = 3. A file dropped for
        // its size is no failed request, which is why the exit code above is 0.
        EXPECT_TRUE(run.err.contains(QStringLiteral("2 saved to \"%1\", 1 smaller than the minimum "
                                                    "deleted, 0 of 3 requests failed.")
                                         .arg(out)
                                         .toUtf8()))
            << label;
    }
    // Three runs with one fetch in each make 3, even though the first list names the address
    // twice.
    EXPECT_EQ(site.server.hits(QStringLiteral("/files/one.pdf")), 3);
}

// Two requests fail in different ways and the third succeeds. The good file must be saved
// regardless, and the exit code must be 3 with or without -q.
TEST(CliDownload, FailuresArePrintedAndTheExitCodeSaysSo) {
    FixtureSite site;
    ClosingServer closing;
    QTemporaryDir dir;
    const QString missing = site.site(QStringLiteral("/files/missing.pdf")),
                  closed = closing.url() + QStringLiteral("x.pdf");
    const QByteArray list =
        EncodeListFile({missing, closed, site.site(QStringLiteral("/files/one.pdf"))});
    // Quiet may take away the progress lines and nothing more: the errors, the summary and the
    // exit code are checked alike in both rounds.
    for (const bool quiet : {false, true}) {
        const QString out = dir.filePath(quiet ? QStringLiteral("quiet") : QStringLiteral("loud"));
        QStringList arguments = {
            QStringLiteral("download"), QStringLiteral("--to"), out,
            QStringLiteral("--ext"),    QStringLiteral("pdf"),  QStringLiteral("-")};
        if (quiet)
            arguments.append(QStringLiteral("-q"));
        const CliRun run = RunCli(arguments, list);
        const std::string label = run.err.toStdString();

        EXPECT_EQ(run.exitCode, 3) << label;
        EXPECT_EQ(Entries(out), QStringList{QStringLiteral("one.pdf")}) << label;
        // The newline in the expected text pins the end of the line, so nothing may follow the
        // status text.
        EXPECT_TRUE(run.err.contains(
            QStringLiteral("ERROR: %1: HTTP/1.1 404 Not Found\n").arg(missing).toUtf8()))
            << label;
        // This wording must not reach the user, yet the closed connection still counts as a
        // failure: the 404 and this one make the 2 of 3 checked below.
        EXPECT_FALSE(run.err.contains("Connection Closed Gracefully.")) << label;
        EXPECT_TRUE(run.err.contains("1 saved to")) << label;
        EXPECT_TRUE(run.err.contains(", 2 of 3 requests failed.\n")) << label;
        // Comparing with !quiet checks both directions: the lines have to be there in the loud run
        // and absent in the quiet one.
        EXPECT_EQ(run.err.contains("Downloading "), !quiet) << label;
    }
}

// Bad arguments end with exit code 2, a message that names the fault, and the usage text of the
// subcommand that was called, not a general one.
TEST(CliDownload, RejectsBadArgumentsWithUsage) {
    struct Case {
        QStringList arguments;
        const char *message;
        const char *usage;
    };
    // The value 0 for --connections lies just below the permitted range of 1 to 16. The last two
    // cases show options that make sense to crawl just when --download is given too. Hosts under
    // .test are reserved names, so these cases must be settled before any fetch.
    const Case cases[] = {
        {{QStringLiteral("download"), QStringLiteral("--min-size"), QStringLiteral("1k")},
         "'1k' is not a valid integer value",
         "download"},
        {{QStringLiteral("download"), QStringLiteral("a.txt"), QStringLiteral("b.txt")},
         "Give one list of URLs, not 2.",
         "download"},
        {{QStringLiteral("download"), QStringLiteral("--no-such-option")},
         "Unknown option --no-such-option.",
         "download"},
        {{QStringLiteral("download"), QStringLiteral("--to")},
         "Option --to needs a value.",
         "download"},
        {{QStringLiteral("download"), QStringLiteral("/no/such/list.txt")},
         "Cannot open file \"/no/such/list.txt\"",
         "download"},
        {{QStringLiteral("download"), QStringLiteral("--connections"), QStringLiteral("0")},
         "--connections must lie between 1 and 16.",
         "download"},
        {{QStringLiteral("crawl"), QStringLiteral("--min-size"), QStringLiteral("5"),
          QStringLiteral("http://x.test/")},
         "--min-size needs --download.",
         "crawl"},
        {{QStringLiteral("crawl"), QStringLiteral("--sync"), QStringLiteral("http://x.test/")},
         "--sync needs --download.",
         "crawl"},
    };
    for (const Case &c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // Starting with a QByteArray makes + join text; two plain char pointers cannot be added.
        EXPECT_TRUE(run.err.contains(QByteArray("Usage: pellucor-cli ") + c.usage))
            << run.err.toStdString();
    }
}

// Without --to the files go to a default folder below the desktop. With an explicit target that is
// unusable the run must fail before the network is touched, which the server's hit counters prove.
TEST(CliDownload, TheDefaultFolderOrAUsableTargetOnly) {
    FixtureSite site;
    QTemporaryDir dir;
    // A regular file where a folder is needed blocks creation through the path itself, not through
    // permissions, so the case also holds when the tests run as root.
    WriteFile(dir.filePath(QStringLiteral("plain-file")), "x");
    const QByteArray list = EncodeListFile({site.site(QStringLiteral("/files/one.pdf"))});

    // The desktop is $HOME/Desktop when no user-dirs file says otherwise.
    const QString home = dir.filePath(QStringLiteral("home"));
    // Both variables must be in place before RunCli starts the program. Nothing here creates this
    // home folder, so finding the file later shows that missing parent folders are made on the
    // way.
    ScopedEnv homeEnv("HOME", QFile::encodeName(home));
    // Without a value of its own the configuration folder falls back to $HOME/.config, which lies
    // in the new home. A user-dirs file of the person running the tests therefore cannot move the
    // desktop.
    ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
    CliRun run = RunCli(QStringList{QStringLiteral("download"), QStringLiteral("--ext"),
                                    QStringLiteral("pdf"), QStringLiteral("-")},
                        list);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(home + QStringLiteral("/Desktop/WebsiteDownloads")),
              QStringList{QStringLiteral("one.pdf")})
        << run.err.toStdString();

    // An explicit target that cannot be made is an error before anything is fetched, never a
    // quiet change of folder.
    const int before = site.server.hits(QStringLiteral("/files/one.pdf"));
    run = RunCli(QStringList{QStringLiteral("download"), QStringLiteral("--ext"),
                             QStringLiteral("pdf"), QStringLiteral("--to"),
                             dir.filePath(QStringLiteral("plain-file/sub")), QStringLiteral("-")},
                 list);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // Matching at the start of standard error shows that no progress line was printed before the
    // folder was refused.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Cannot create the folder \"%1\".")
                                       .arg(dir.filePath(QStringLiteral("plain-file/sub")))
                                       .toUtf8()))
        << run.err.toStdString();
    // Here the target is the plain file itself and the command is crawl. The folder check has to
    // come before the crawl as well, hence the expected 0 hits on the start page.
    run =
        RunCli(QStringList{QStringLiteral("crawl"), QStringLiteral("--ext"), QStringLiteral("pdf"),
                           QStringLiteral("--download"), dir.filePath(QStringLiteral("plain-file")),
                           site.site(QStringLiteral("/"))});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // The server is shared with the first run, which did fetch this file, so the count is compared
    // with its earlier value instead of with 0.
    EXPECT_EQ(site.server.hits(QStringLiteral("/files/one.pdf")), before);
    EXPECT_EQ(site.server.hits(QStringLiteral("/")), 0);
}

TEST(CliDownload, WithoutExtensionsEveryFileKeepsItsOwnName) {
    TestServer server;
    // The server routes by path, so section() cuts "/page.php?id=3" down to "/page.php" for
    // registration while the list below asks with the query. Bodies of 1500 bytes stay above the
    // default minimum size, as no --min-size is given.
    for (const char *name : {"/style.css", "/data.tar.gz", "/page.php?id=3", "/noext"})
        server.bytes(QString::fromLatin1(name).section(QLatin1Char('?'), 0, 0),
                     QByteArray(1500, 'x'), QStringLiteral("application/octet-stream"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const CliRun run = RunCli({QStringLiteral("download"), QStringLiteral("-q"),
                               QStringLiteral("--to"), out, QStringLiteral("-")},
                              EncodeListFile({server.url(QStringLiteral("/style.css")),
                                              server.url(QStringLiteral("/data.tar.gz")),
                                              server.url(QStringLiteral("/page.php?id=3")),
                                              server.url(QStringLiteral("/noext"))}));
    // Traced for one entry: "page.php?id=3" has its question mark turned into an underscore,
    // giving "page.php_id=3". That no longer ends in .php, so ".php" is added once more.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Names follow the window's rules with those extensions: a query is kept in the name and
    // the extension added after it; a name with none of them gets ".jpg".
    EXPECT_EQ(Entries(out),
              QStringList({QStringLiteral("data.tar.gz"), QStringLiteral("noext.jpg"),
                           QStringLiteral("page.php_id=3.php"), QStringLiteral("style.css")}));
}

// Checks real write errors from the kernel: one file too large for the disk must not spoil the
// next, and a read-only folder must be refused outright. GTEST_SKIP leaves the test at once where
// private mounts are not possible.
TEST(CliDownload, AFullOrReadOnlyDiskLeavesNoPartialFile) {
    // A tiny tmpfs in a mount namespace of its own: a real full disk and a real read-only one,
    // gone with the process, so nothing leaks into the machine's mounts.
    if (!pellucor::test::CanMountPrivately())
        GTEST_SKIP() << "cannot mount a file system in a private mount namespace here";

    TestServer server;
    // 1 << 20 is 1,048,576 bytes, four times the 256k (262,144 bytes) of the small disk, so this
    // file cannot fit. The 2000 bytes of small.pdf do fit, but only if the space taken by the
    // failed file is given back first.
    server.bytes(QStringLiteral("/big.pdf"), QByteArray(1 << 20, 'b'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/small.pdf"), QByteArray(2000, 's'),
                 QStringLiteral("application/octet-stream"));
    QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("list.txt"));
    WriteFile(listPath, EncodeListFile({server.url(QStringLiteral("/big.pdf")),
                                        server.url(QStringLiteral("/small.pdf"))}));
    const QString target = dir.filePath(QStringLiteral("target"));
    // The folder has to exist beforehand because mount needs a mount point. It is empty on the
    // outside, which the last check of this test counts on.
    ASSERT_TRUE(QDir().mkpath(target));
    struct Case {
        const char *mountOptions;
        QString error;
        const char *left; // what the folder holds after the run
        int exitCode;
    };
    // On the full disk one of two requests fails, hence exit code 3 and small.pdf left. On the
    // read-only one the folder itself is the fault, hence 2 and nothing left.
    const Case cases[] = {
        {"size=256k", QStringLiteral("Cannot write file \"%1/big.pdf\". No space left on device"),
         "small.pdf\n", 3},
        // A folder that cannot be written is refused before anything is fetched.
        {"ro", QStringLiteral("Cannot write into the folder \"%1\"."), "", 2},
    };
    for (const Case &c : cases) {
        QProcess process;
        // The second "sh" becomes $0 of the script, so the mount options are $1, the folder $2,
        // the program $3 and the list $4. A failed mount ends with 99, which no case expects. The
        // program's exit code is put in "code" at once, since echo and ls would overwrite $?. The
        // listing must happen inside this shell, because the mount disappears with its namespace.
        // With --min-size 0 no file is dropped for its size.
        process.start(
            QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral(
                 "mount -t tmpfs -o \"$1\" tmpfs \"$2\" || exit 99; \"$3\" download -q --to "
                 "\"$2\" --ext pdf --min-size 0 \"$4\"; code=$?; echo left:; ls -A \"$2\"; "
                 "exit $code"),
             QStringLiteral("sh"), QString::fromLatin1(c.mountOptions), target,
             QStringLiteral(PELLUCOR_CLI_PATH), listPath});
        // Two minutes is a generous limit; on a hang the test ends here, before it would read
        // output and an exit code that are not final.
        ASSERT_TRUE(process.waitForFinished(120000));
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();

        EXPECT_EQ(process.exitCode(), c.exitCode) << c.mountOptions << ": " << err.toStdString();
        // ls -A includes names with a leading dot, so a partial file or folder left on the disk
        // would break this exact match. For the read-only case the output is just "left:" and a
        // newline.
        EXPECT_EQ(out, QByteArray("left:\n") + c.left) << c.mountOptions;
        EXPECT_TRUE(err.contains(c.error.arg(target).toUtf8())) << err.toStdString();
    }
    EXPECT_TRUE(Entries(target).isEmpty()); // the mounts never reached this namespace
}

// One command does both halves: crawl prints the addresses it finds on standard output, and
// --download then saves those files into the folder.
TEST(CliDownload, CrawlThenDownloadEveryFileFound) {
    FixtureSite site;
    QTemporaryDir dir;
    struct Case {
        QStringList options;
        QStringList saved;
    };
    // The saved names are in the order of Entries, by name, not in the order in which the crawl
    // finds them.
    const Case cases[] = {
        {{},
         {QStringLiteral("one.pdf"), QStringLiteral("three.pdf"), QStringLiteral("two.zip"),
          QStringLiteral("u.pdf"), QStringLiteral("w.pdf")}}, // B.pdf is too small
        // The file limit stops the crawl, not the download.
        {{QStringLiteral("--file-limit"), QStringLiteral("2")},
         {QStringLiteral("one.pdf"), QStringLiteral("two.zip")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString out = dir.filePath(QStringLiteral("out%1").arg(++n));
        // The options of a case are spliced in between the fixed ones and the start address, so
        // the address stays the last argument. For the first case the splice adds nothing.
        const CliRun run = RunCli(
            QStringList{QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--ext"),
                        QStringLiteral("pdf zip"), QStringLiteral("--download"), out,
                        QStringLiteral("--min-size"), QStringLiteral("1000")} +
            c.options + QStringList{site.site(QStringLiteral("/"))});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(Entries(out), c.saved) << run.err.toStdString();
        // Just the first address is compared, which fixes where the output starts and how a line
        // ends, leaving the order of the rest open.
        EXPECT_TRUE(run.out.startsWith(
            (site.site(QStringLiteral("/files/one.pdf")) + QStringLiteral("\n")).toUtf8()));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString(); // quiet, and nothing failed
    }
}

// A signal must let the program tidy up: finished files stay, the file in transfer is given up
// together with its partial data, and entries not yet begun are not requested.
TEST(CliDownload, InterruptStopsTheRunAfterTheFileInHand) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(2000, 'a'),
                 QStringLiteral("application/octet-stream"));
    // This is the file in hand when the signal comes. If it could finish first, it would be saved
    // and the folder would hold two files.
    server.slow(QStringLiteral("/b.pdf"), 8 << 20, 16 << 10, 50); // far longer than the test waits
    server.bytes(QStringLiteral("/c.pdf"), QByteArray(2000, 'c'),
                 QStringLiteral("application/octet-stream"));
    // SIGTERM (from a service manager, say) ends the run as Ctrl-C does.
    for (const auto &[signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        // A single connection makes the order certain: c.pdf cannot be requested while b.pdf is
        // still arriving, and the check for 0 hits depends on that. The callback takes signal by
        // an initialised capture because a plain capture of a structured binding is not accepted
        // before C++20.
        const CliRun run =
            RunCli({QStringLiteral("download"), QStringLiteral("--to"), out,
                    QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--connections"),
                    QStringLiteral("1"), QStringLiteral("-")},
                   EncodeListFile({server.url(QStringLiteral("/a.pdf")),
                                   server.url(QStringLiteral("/b.pdf")),
                                   server.url(QStringLiteral("/c.pdf"))}),
                   [signal = signal](qint64 pid, const std::function<QByteArray()> &readErr) {
                       // Waits until the second entry is announced, so a.pdf is already finished.
                       // The number of tries is bounded: after 300 the signal goes out anyway and
                       // the checks below report the trouble instead of the test hanging.
                       for (int i = 0; i < 300 && !readErr().contains("(2 / 3)"); ++i) {
                       }
                       ::kill(pid_t(pid), signal);
                   });
        // The status follows the shell convention of 128 plus the signal number: SIGINT is 2 and
        // gives 130, SIGTERM is 15 and gives 143.
        EXPECT_EQ(run.exitCode, status) << run.err.toStdString();
        EXPECT_EQ(Entries(out),
                  QStringList{QStringLiteral("a.pdf")}); // the partial file of b.pdf is gone
        EXPECT_EQ(server.hits(QStringLiteral("/c.pdf")), 0);
        // The third entry is still announced although it was not requested, as the 0 hits above
        // show. A progress line is therefore no proof of a request.
        EXPECT_TRUE(run.err.contains("Downloading " +
                                     server.url(QStringLiteral("/c.pdf")).toUtf8() + "... (3 / 3)"))
            << run.err.toStdString();
        // The broken-off file gets an error line of its own, just as a failed request does, and
        // the summary with its count of saved files still follows.
        EXPECT_TRUE(run.err.contains(QStringLiteral("ERROR: %1: Transfer stopped.")
                                         .arg(server.url(QStringLiteral("/b.pdf")))
                                         .toUtf8()))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("1 saved to")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("Stopped.\n")) << run.err.toStdString();
    }
}

// Where the interrupt test lets the program tidy up, SIGKILL gives it no chance. The leftover has
// to be removed by a later run into the same folder.
TEST(CliDownload, TheNextRunRemovesWhatAKilledRunLeftBehind) {
    TestServer server;
    server.bytes(QStringLiteral("/a.pdf"), QByteArray(2000, 'a'),
                 QStringLiteral("application/octet-stream"));
    server.slow(QStringLiteral("/b.pdf"), 8 << 20, 16 << 10, 50); // far longer than the test waits
    server.bytes(QStringLiteral("/c.pdf"), QByteArray(2000, 'c'),
                 QStringLiteral("application/octet-stream"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // Looks at the folder anew on each call. The pattern takes in names of 32 hexadecimal digits
    // followed by ".part", so other entries of the partial folder do not count.
    const auto partial = [&] {
        return Entries(out + QStringLiteral("/.pellucor-partial"))
            .filter(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.part$")));
    };
    // Killed while the second file arrives: no chance to clean up. The first file's own
    // temporary file shows for a moment too, so wait until that one has its name. (Reading
    // lets the list reach the process's standard input.)
    const auto killMidFile = [&](qint64 pid, const std::function<QByteArray()> &readErr) {
        // The loop is bounded, so a run that gets nowhere is still killed after 200 rounds and the
        // check for exactly one partial file then fails with a listing of the folder.
        for (int i = 0;
             i < 200 && (partial().isEmpty() || !QFile::exists(out + QStringLiteral("/a.pdf")));
             ++i)
            readErr();
        ::kill(pid_t(pid), SIGKILL);
    };
    CliRun run = RunCli({QStringLiteral("download"), QStringLiteral("-q"), QStringLiteral("--to"),
                         out, QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("-")},
                        EncodeListFile({server.url(QStringLiteral("/a.pdf")),
                                        server.url(QStringLiteral("/b.pdf"))}),
                        killMidFile);
    // A process that dies by SIGKILL sets no exit code of its own, and RunCli gives -1 for it. The
    // interrupted runs above differ: they end by themselves with 130 or 143.
    EXPECT_EQ(run.exitCode, -1) << run.err.toStdString();
    // Must hold before the second run starts. Without a leftover the rest of the test would pass
    // without having shown any removal.
    ASSERT_EQ(partial().size(), 1) << Entries(out).join(QStringLiteral(" ")).toStdString();
    EXPECT_EQ(Entries(out), QStringList({QStringLiteral(".pellucor-partial"),
                                         QStringLiteral("a.pdf")})); // and the leftover

    // This list no longer asks for b.pdf, so its partial data is of no use to the run and has to
    // go. When the same address is listed again the data is continued instead, as
    // AKilledDownloadIsResumedWhereItStopped shows.
    run = RunCli({QStringLiteral("download"), QStringLiteral("-q"), QStringLiteral("--to"), out,
                  QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("-")},
                 EncodeListFile({server.url(QStringLiteral("/c.pdf"))}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(out), QStringList({QStringLiteral("a.pdf"), QStringLiteral("c.pdf")}));
}

// More connections may change the speed but not the result: file names, file contents and the
// lines printed must match those of a run with one connection.
TEST(CliDownload, TheSameFolderAndLinesForEveryConnectionCount) {
    TestServer server;
    // With eight connections the second report.pdf is complete before this one. The plain name
    // must still go to the entry that stands first in the list, and "report (1).pdf" to the later
    // one.
    server.delayed(QStringLiteral("/a/report.pdf"), 200,
                   QByteArray(3000, 'a')); // arrives after the next ones
    server.bytes(QStringLiteral("/b/report.pdf"), QByteArray(3000, 'b'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/small.pdf"), QByteArray(100, 's'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/c.pdf"), QByteArray(5000, 'c'),
                 QStringLiteral("application/octet-stream"));
    // The five entries come out as 3 saved, 1 below the minimum size and 1 not found. That one
    // failure makes the exit code 3.
    const QByteArray list = EncodeListFile(
        {server.url(QStringLiteral("/a/report.pdf")), server.url(QStringLiteral("/missing.pdf")),
         server.url(QStringLiteral("/b/report.pdf")), server.url(QStringLiteral("/small.pdf")),
         server.url(QStringLiteral("/c.pdf"))});
    QTemporaryDir dir;
    QMap<QString, QByteArray> firstFolder;
    QByteArray firstLines;
    // The run with "1" has to come first, because it fills firstFolder and firstLines, against
    // which the run with "8" is compared.
    for (const QString &connections : {QStringLiteral("1"), QStringLiteral("8")}) {
        const QString out = dir.filePath(QStringLiteral("out") + connections);
        const CliRun run =
            RunCli({QStringLiteral("download"), QStringLiteral("--to"), out,
                    QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--connections"),
                    connections, QStringLiteral("-")},
                   list);
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        QMap<QString, QByteArray> folder;
        // Contents are gathered along with names. By names alone, two reports saved under each
        // other's name would go unnoticed.
        for (const QString &name : Entries(out))
            folder.insert(name, ReadFile(out + QStringLiteral("/") + name));
        // The folders are out1 and out8, so the path in the summary would differ between the runs;
        // it is replaced by a fixed word. The copy is needed because replace() changes the array
        // it is called on.
        const QByteArray lines = QByteArray(run.err).replace(out.toUtf8(), "OUT");
        if (connections == QLatin1String("1")) {
            EXPECT_EQ(folder.keys(),
                      QStringList({QStringLiteral("c.pdf"), QStringLiteral("report (1).pdf"),
                                   QStringLiteral("report.pdf")}));
            EXPECT_EQ(folder[QStringLiteral("report.pdf")], QByteArray(3000, 'a'));
            EXPECT_TRUE(lines.contains("3 saved to \"OUT\", 1 smaller than the minimum deleted, "
                                       "1 of 5 requests failed.\n"))
                << lines.toStdString();
            firstFolder = folder;
            firstLines = lines;
        } else {
            // Comparing inside EXPECT_TRUE keeps a failure message down to the file names instead
            // of thousands of body bytes.
            EXPECT_TRUE(folder == firstFolder)
                << folder.keys().join(QStringLiteral(" ")).toStdString();
            // The order of the lines counts too: a message may not be printed early just because
            // its request ended first.
            EXPECT_EQ(lines, firstLines);
        }
    }
}

TEST(CliDownload, ASavedFileIsNeverTakenForAPartialOne) {
    // Names that look like the program's own partial files, or its partial folder, are
    // files like any other: saved, reported, and kept by every later run.
    TestServer server;
    // Has the program's prefix and the .part ending, but 16 digits and a place in the target
    // folder itself, not in the partial folder.
    const QString lookalike = QStringLiteral(".pellucor-0123456789abcdef.part");
    server.bytes(QStringLiteral("/") + lookalike, QByteArray(2000, 'p'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/.pellucor-partial"), QByteArray(2000, 'q'),
                 QStringLiteral("application/octet-stream"));
    server.bytes(QStringLiteral("/next.part"), QByteArray(2000, 'n'),
                 QStringLiteral("application/octet-stream"));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // Both odd endings are given as extensions, so the names match as they are and no other
    // extension is added to them.
    CliRun run =
        RunCli({QStringLiteral("download"), QStringLiteral("--to"), out, QStringLiteral("--ext"),
                QStringLiteral("part pellucor-partial"), QStringLiteral("-")},
               EncodeListFile({server.url(QStringLiteral("/") + lookalike),
                               server.url(QStringLiteral("/.pellucor-partial"))}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("2 saved to")) << run.err.toStdString();
    // The partial folder stands while a run commits, so a file of its name is numbered.
    const QStringList saved = {QStringLiteral(" (1).pellucor-partial"), lookalike};
    // The name .pellucor-partial is treated as an extension with nothing in front. The number goes
    // before the extension, as in "report (1).pdf", so the result begins with a space, which also
    // sorts it ahead of the dot.
    EXPECT_EQ(Entries(out), saved);

    // Even long after, and whoever else downloads into the folder.
    for (const QString &name : saved) {
        // setFileTime works on an open file, hence the opening for reading and writing although no
        // content is changed. A day's age would give away a clean-up that goes by age and name.
        QFile file(out + QStringLiteral("/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
    }
    run = RunCli({QStringLiteral("download"), QStringLiteral("--to"), out, QStringLiteral("--ext"),
                  QStringLiteral("part"), QStringLiteral("-")},
                 EncodeListFile({server.url(QStringLiteral("/next.part"))}));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Entries(out), QStringList({QStringLiteral(" (1).pellucor-partial"), lookalike,
                                         QStringLiteral("next.part")}));
    // The names alone would not show a file that was emptied or written over, so the bytes are
    // compared as well.
    EXPECT_EQ(ReadFile(out + QStringLiteral("/") + lookalike), QByteArray(2000, 'p'));
    EXPECT_EQ(ReadFile(out + QStringLiteral("/ (1).pellucor-partial")), QByteArray(2000, 'q'));
}

// Four runs share one partial file. Three are killed and the last may finish; the Range headers
// and the bytes sent show that a later run fetches just what is still lacking.
TEST(CliDownload, AKilledDownloadIsResumedWhereItStopped) {
    TestServer server;
    // Shared with the server, which reads and updates it while the test runs. Its mutex must
    // therefore be held for what changes during the test.
    auto served = std::make_shared<ServedFile>();
    QByteArray body(8 << 20, Qt::Uninitialized);
    // Makes each byte depend on its position: i = 1 gives 7919 >> 8 = 30, i = 2 gives 15838 >> 8 =
    // 61. A resume that joins on a few bytes too early or too late then fails the comparison. The
    // array starts uninitialised because this loop sets each byte.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char((i * 7919) >> 8);
    served->body = body;
    // The same ETag for all runs marks the file as unchanged on the server, so bytes from an
    // earlier run still belong to it.
    served->etag = "\"big-1\"";
    served->chunkDelayMs = 20; // about three seconds for the whole file
    server.resumable(QStringLiteral("/big.bin"), served);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // The name comes from the address alone, so the test can work out which file to watch, and
    // each run finds the file of the one before.
    const QString partial =
        out + QStringLiteral("/.pellucor-partial/") +
        pellucor::PartialFolder::slotKey(server.url(QStringLiteral("/big.bin"))) +
        QStringLiteral(".part");
    const QStringList arguments = {
        QStringLiteral("download"), QStringLiteral("-q"),  QStringLiteral("--to"), out,
        QStringLiteral("--ext"),    QStringLiteral("bin"), QStringLiteral("-")};
    const QByteArray list = EncodeListFile({server.url(QStringLiteral("/big.bin"))});
    // Counted by answer: a killed run's answer may still count a piece the kernel took before
    // it saw the connection go.
    const auto answers = [&] {
        // The server adds answers on its own side while the test reads, so the count is taken
        // under the lock.
        std::lock_guard lock(served->mutex);
        return served->answers.size();
    };

    // Killed at a fifth, at half and at four fifths of the file, each run going on from where
    // the last one was cut off.
    qint64 expectedSent = 0;
    for (const double share : {0.2, 0.5, 0.8}) {
        // Before the first run there is no partial file and size() gives 0, which is what tells
        // the first request apart below.
        const qint64 before = QFileInfo(partial).size();
        const qsizetype answersBefore = answers();
        // Marks the end of the request log so far; mid() later cuts out just what this run sent.
        const int requestsBefore = int(server.requests().size());
        const CliRun run = RunCli(arguments, list, [&](qint64 pid, const auto &readErr) {
            // Waits for the partial file to reach the share, for example 4,194,304 of 8,388,608
            // bytes at one half. A new QFileInfo is made in each round because an existing one may
            // hold on to an old size. After 1000 rounds the kill comes anyway.
            for (int i = 0; i < 1000 && QFileInfo(partial).size() < qint64(share * body.size());
                 ++i) {
                readErr();
                QThread::msleep(10);
            }
            ::kill(pid_t(pid), SIGKILL);
        });
        EXPECT_EQ(run.exitCode, -1) << share;
        const qint64 after = QFileInfo(partial).size();
        // The file may have grown past the mark between the last look and the kill, so a lower
        // bound is checked here. The upper bound shows that the run was really cut off.
        EXPECT_GE(after, qint64(share * body.size())) << share;
        EXPECT_LT(after, body.size()) << share;
        // What is on disk must be an exact beginning of the file, with no gap and nothing out of
        // place, or the next run could not simply append.
        EXPECT_EQ(ReadFile(partial), body.left(after)) << share;
        const auto requests = server.requests().mid(requestsBefore);
        // One request means neither a separate probe nor a retry. It is asserted because
        // requests[0] is read next.
        ASSERT_EQ(requests.size(), 1) << share;
        // The range starts at the old size: with 1,700,000 bytes on disk the header reads
        // "bytes=1700000-". A run that starts from nothing sends no Range.
        EXPECT_EQ(requests[0].range,
                  before > 0 ? QStringLiteral("bytes=%1-").arg(before) : QString())
            << share;
        EXPECT_GE(served->sentSince(answersBefore), after - before) << share;
        // Overwritten in each round, so the value after the third kill counts: had 6,800,000 bytes
        // arrived, 1,588,608 would remain for the last run.
        expectedSent = body.size() - after;
    }
    {
        // The braces release the mutex before answers() is called below. It locks the same mutex,
        // and std::mutex cannot be taken twice by one thread.
        std::lock_guard lock(served->mutex);
        served->chunkDelayMs = 0;
    }
    const qint64 before = QFileInfo(partial).size();
    const qsizetype answersBefore = answers();
    const CliRun run = RunCli(arguments, list);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // With the file complete the partial folder is gone as well, since Entries would list it.
    EXPECT_EQ(Entries(out), QStringList{QStringLiteral("big.bin")});
    EXPECT_TRUE(ReadFile(out + QStringLiteral("/big.bin")) == body);
    EXPECT_EQ(server.requests().last().range, QStringLiteral("bytes=%1-").arg(before));
    // This run ends normally, so the count can be exact where the killed runs allowed for a
    // surplus: not one byte that was already on disk is sent again.
    EXPECT_EQ(served->sentSince(answersBefore), expectedSent);
}

// Checks the text of the progress line from plain figures: which parts appear, which are left out
// and how sizes are rounded.
TEST(CliDownload, TheProgressLineNamesTheFilesDoneTheFileAndTheRate) {
    struct Case {
        qint64 fileReceived, fileExpected, filesDone, filesChecked;
        double rate;
        const char *line;
    };
    // Units are decimal: 3'500'000 bytes make "3.5 MB" and a rate of 2000 makes "2.0 kB/s", while
    // 700 stays in bytes. An expected size of -1 drops the "of" part, and a received size of -1
    // drops the whole size.
    const Case cases[] = {
        {3'500'000, 10'000'000, 5, 8, 1.2e6,
         "(7 / 8) 5 of 8 files, 3.5 MB of 10.0 MB, 1.2 MB/s | http://h.test/a.zip"},
        {700, -1, 0, 8, 0, "(7 / 8) 0 of 8 files, 700 bytes, 0 bytes/s | http://h.test/a.zip"},
        // Before the file's first byte; more done than checked once some were unchecked.
        {-1, -1, 9, 8, 2000, "(7 / 8) 9 of 9 files, 2.0 kB/s | http://h.test/a.zip"},
    };
    for (const Case &c : cases) {
        // The pair 7 and 8 set here shows up as "(7 / 8)" in front. It is separate from filesDone
        // and filesChecked, which feed the "of ... files" part.
        pellucor::DownloadFigures figures;
        figures.kacinci = 7;
        figures.toplamkactane = 8;
        figures.url = QStringLiteral("http://h.test/a.zip");
        figures.fileReceived = c.fileReceived;
        figures.fileExpected = c.fileExpected;
        figures.filesDone = c.filesDone;
        figures.filesChecked = c.filesChecked;
        figures.bytesPerSecond = c.rate;
        // ProgressText is called on the class, so no host object, server or running download is
        // needed.
        EXPECT_EQ(pellucor::cli::ConsoleDownloadHost::ProgressText(figures),
                  QString::fromUtf8(c.line));
    }
}
