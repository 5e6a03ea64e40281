// Where the command line's lists and output go: pipes, devices, standard output by name, and
// targets that cannot take them.
#include "cli_process.h"
#include "core/text/list_file.h"
#include "support/fixture_site.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pellucor::test;
using pellucor::EncodeListFile;

// Each output is aimed at something that isn't a regular file. The File List goes into a FIFO,
// while the URL list and the decisions go to /dev/null. The checks then look at the bytes
// received, at the type of each target afterwards and at what is left in the directory.
TEST(CliOutputTargets, APipeIsWrittenInPlaceAndADeviceStaysADevice) {
    FixtureSite site;
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("files.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The reader must exist before the program starts. Opening a FIFO for writing blocks until
    // some process has it open for reading, and RunCli returns only with the exit status, so a
    // reader set up after it would never be reached.
    PipeReader reader(pipe);

    const CliRun run = RunCli(
        {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
         QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--file-list"), pipe,
         QStringLiteral("--url-list"), QStringLiteral("/dev/null"), QStringLiteral("--decisions"),
         QStringLiteral("/dev/null"), site.site(QStringLiteral("/d.html"))});
    const QByteArray received = reader.finish();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(received, EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))}));
    // Writing a temporary file and renaming it over the target would leave a regular file here.
    // The type check catches that even if the right bytes had arrived.
    EXPECT_EQ(TypeAt(pipe), unsigned(S_IFIFO));
    EXPECT_EQ(TypeAt(QStringLiteral("/dev/null")), unsigned(S_IFCHR));
    EXPECT_EQ(Entries(dir.path()),
              QStringList{QStringLiteral("files.fifo")}); // nothing left beside it
    // All three outputs have a target of their own and -q is given, so nothing is left for
    // standard output.
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(CliOutputTargets, StandardOutputByNameIsWrittenAsTheShellOpenedIt) {
    FixtureSite site;
    QTemporaryDir dir;
    // "> log" then "--file-list /dev/stdout" appends, as ">>" asks: the log is not replaced.
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    // Text already in the log shows up both ways of losing it. Truncating the file or renaming
    // another over it would make "earlier\n" disappear from the expected content.
    WriteFile(log, "earlier\n");
    CliRun run =
        RunCliInto(log,
                   {QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                    QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--file-list"),
                    QStringLiteral("/dev/stdout"), site.site(QStringLiteral("/d.html"))},
                   true);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadFile(log),
              "earlier\n" + EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))}));
    // The log is still the sole entry, so no temporary file was left next to it.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("log.txt")});

    // "-" is standard output for every list, one list at a time.
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    // Sending the File List to a file keeps it out of standard output, which must then hold the
    // URL list alone. With --no-recursive that is one address, the start page.
    run = RunCli({QStringLiteral("crawl"), QStringLiteral("-q"), QStringLiteral("--no-recursive"),
                  QStringLiteral("--ext"), QStringLiteral("pdf"), QStringLiteral("--url-list"),
                  QStringLiteral("-"), QStringLiteral("--file-list"), files,
                  site.site(QStringLiteral("/d.html"))});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (site.site(QStringLiteral("/d.html")) + QStringLiteral("\n")).toUtf8());
    EXPECT_EQ(ReadFile(files), EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))}));
}

// Every case makes one output fail with a full device. /dev/full opens normally and refuses each
// write with ENOSPC, so the error appears only when data is written, not when the target is
// opened. A run has to name the output that failed and exit with 1, and where a second list was
// asked for, that list must still be complete.
TEST(CliOutputTargets, AWriteThatFailsIsSaidAndFailsTheRunAfterTheOtherLists) {
    FixtureSite site;
    QTemporaryDir dir;
    const QString urls = dir.filePath(QStringLiteral("urls.txt"));
    const QString files = dir.filePath(QStringLiteral("files.txt"));
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    WriteFile(list, EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))}));
    const QString page = site.site(QStringLiteral("/d.html"));
    const QStringList crawl{QStringLiteral("crawl"), QStringLiteral("-q"),
                            QStringLiteral("--no-recursive"), QStringLiteral("--ext"),
                            QStringLiteral("pdf")};
    const QByteArray urlList = EncodeListFile({page});
    const QByteArray fileList = EncodeListFile({site.site(QStringLiteral("/files/three.pdf"))});

    // One command line with the one output that fails in it. The device is either standard output
    // itself, set by outputFull, or a path named among the arguments.
    struct Case {
        QStringList arguments;
        bool outputFull; // standard output goes to /dev/full
        const char *message;
        QString kept;      // a list written all the same; none: nothing to check
        QByteArray keptAs; // what it holds
    };
    // The first case gives no --file-list, so the File List takes standard output, its default
    // place. In the third the named target fails and the list falls back to standard output, which
    // works there because outputFull is false. The last four commands write nothing but standard
    // output and leave kept empty.
    const Case cases[] = {
        {crawl + QStringList{QStringLiteral("--url-list"), urls, page}, true,
         "Cannot write the File List to standard output. No space left on device\n", urls, urlList},
        {crawl + QStringList{QStringLiteral("--decisions"), QStringLiteral("/dev/full"),
                             QStringLiteral("--file-list"), files, page},
         false, "Cannot write file \"/dev/full\". No space left on device\n", files, fileList},
        {crawl + QStringList{QStringLiteral("--file-list"), QStringLiteral("/dev/full"),
                             QStringLiteral("--url-list"), urls, page},
         false,
         "Cannot write file \"/dev/full\". No space left on device. The list follows on "
         "standard output.\n",
         urls, urlList},
        {crawl + QStringList{QStringLiteral("--decisions"), QStringLiteral("-"),
                             QStringLiteral("--file-list"), files, page},
         true, "Cannot write the decisions to standard output. No space left on device\n", files,
         fileList},
        {{QStringLiteral("grab"), page},
         true,
         "Cannot write the links to standard output. No space left on device\n",
         {},
         {}},
        {{QStringLiteral("probe"), list},
         true,
         "Cannot write the answers to standard output. No space left on device\n",
         {},
         {}},
        {{QStringLiteral("--version")},
         true,
         "Cannot write the version to standard output. No space left on device\n",
         {},
         {}},
        {{QStringLiteral("crawl"), QStringLiteral("--help")},
         true,
         "Cannot write to standard output. No space left on device\n",
         {},
         {}},
    };
    for (const Case &c : cases) {
        // Several cases write the same two paths. Without the removal, a list left by an earlier
        // case could satisfy the check of a later one that wrote nothing.
        QFile::remove(urls);
        QFile::remove(files);
        const CliRun run = c.outputFull ? RunCliInto(QStringLiteral("/dev/full"), c.arguments)
                                        : RunCli(c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, 1) << name << "\n" << run.err.toStdString();
        // The message is searched for within the error output, so other lines around it don't fail
        // the case.
        EXPECT_TRUE(run.err.contains(c.message)) << name << "\n" << run.err.toStdString();
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(ReadFile(c.kept), c.keptAs) << name;
        }
    }
    // Two cases name /dev/full as a file target, so it is checked that neither put a regular file
    // in its place.
    EXPECT_EQ(TypeAt(QStringLiteral("/dev/full")), unsigned(S_IFCHR));
}

// Five commands times two spellings make ten runs. Another option stands before the help option
// each time, so help has to win even when it isn't the first argument after the command.
TEST(CliOutputTargets, EveryCommandTakesDashHAndListsItsExitStatuses) {
    for (const char *command : {"crawl", "download", "grab", "probe", "--version"}) {
        for (const char *option : {"-h", "--help"}) {
            const CliRun run =
                RunCli({QString::fromLatin1(command), QStringLiteral("--connections=2"),
                        QString::fromLatin1(option)});
            EXPECT_EQ(run.exitCode, 0) << command << " " << option;
            // The usage line repeats the command as it was typed, for example "Usage: pellucor-cli
            // grab " for grab.
            EXPECT_TRUE(run.out.startsWith(
                QStringLiteral("Usage: pellucor-cli %1 ").arg(QLatin1String(command)).toUtf8()))
                << run.out.toStdString();
            EXPECT_TRUE(run.out.contains("\nExit status: 0 ")) << command;
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
    }
    // After "--" it is an operand like any other: here a list file that does not exist.
    const CliRun run =
        RunCli({QStringLiteral("download"), QStringLiteral("--"), QStringLiteral("-h")});
    // Status 2 and the quoted name show that "-h" was taken as a path. Had it been read as the
    // option, the run would have printed the usage and ended with 0.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("Cannot open file \"-h\"")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}
