/*
 * Checks how a download gets its name on disk and how the finished file is moved to that name
 * without overwriting anything. The naming tests are tables: a URL and a blank-separated extension
 * list go in, the exact name comes out, and the result is also held to the general rules for a
 * single folder entry. Later tests cover the steps one by one: replacing characters, adding a
 * number, reading a size. The last two work on real files in temporary folders, where a taken name
 * leads to the next number and a failed move must leave the source file untouched.
 */
#include "core/downloader/download_folder.h"
#include "core/downloader/file_naming.h"
#include "core/error.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellucor;

using pellucor::test::Entries;
using pellucor::test::ReadFile;
using pellucor::test::WriteFile;

namespace {

// What every name the program makes must be: one valid entry inside the download folder.
void ExpectPlainEntryName(const QString &name, const std::string &label) {
    // These are non-fatal checks, so one bad name reports each rule it breaks, and the label tells
    // which table row it came from.
    EXPECT_FALSE(name.isEmpty()) << label;
    EXPECT_NE(name, QStringLiteral(".")) << label;
    EXPECT_NE(name, QStringLiteral("..")) << label;
    // A slash would turn the name into a path through another folder, and a zero character would
    // end it early once it reaches the system as a C string.
    EXPECT_FALSE(name.contains(QLatin1Char('/'))) << label;
    EXPECT_FALSE(name.contains(QChar(0))) << label;
    // The limit counts encoded bytes, not characters: 200 letters "é" are 200 QChars but 400 bytes
    // in UTF-8, too long for one entry.
    EXPECT_LE(QFile::encodeName(name).size(), 255) << label;
}

} // namespace

TEST(FileNameFromUrl, FollowsTheNamingRules) {
    struct Case {
        const char *url;
        const char *extensions;
        const char *name;
    };
    // The name is the text after the last "/", query included and percent escapes left as they
    // are. For "a.pdf?x=1" with "pdf", the "?" becomes "_", giving "a.pdf_x=1"; this contains
    // ".pdf" but does not end with it, so ".pdf" is added again. "get_id=7" contains neither "js"
    // nor "css" as an extension and falls back to ".jpg", as does any name here when the list is
    // empty.
    const Case cases[] = {
        {"http://site.test/files/report.pdf", "pdf", "report.pdf"},
        {"http://site.test/get?id=7", "js css", "get_id=7.jpg"},
        {"http://site.test/a.pdf?x=1", "pdf", "a.pdf_x=1.pdf"},
        {"http://site.test/", "js css", ".jpg"},
        {"http://site.test", "js css", "site.test.jpg"},
        {"report.PDF", "pdf", "report.PDF"}, // no "/": the whole text; any case
        {"http://s.test/x.JS.map", "js css", "x.JS.map.js"},
        {"http://s.test/a.css_x.js_y", "js css", "a.css_x.js_y.js"}, // the first token wins
        {"http://s.test/a.css.js", "css js", "a.css.js"},            // ends with one of them
        {"http://s.test/a.pdf", "", "a.pdf.jpg"},
        {"http://s.test/a.zip", "  pdf \t zip ", "a.zip"},
        {"http://s.test/w:h*a?t<is>th|is\"n\\ow", "pdf", "w_h_a_t_is_th_is_n_ow.jpg"},
        {"http://s.test/tab\there\x01.pdf", "pdf", "tab_here_.pdf"},
        {"http://s.test/my%20file.pdf", "pdf", "my%20file.pdf"},
        // Never the folder or its parent, whatever the extension list says.
        {"http://s.test/..", ".", "__"},
        {"http://s.test/..", "js", "...jpg"},
    };
    for (const Case &c : cases) {
        const QString name =
            FileNameFromUrl(QString::fromUtf8(c.url), QString::fromUtf8(c.extensions));
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.url << " with " << c.extensions;
        ExpectPlainEntryName(name, c.url);
    }
}

TEST(FileNameFromUrl, HostileNamesStayValidNamesInsideTheFolder) {
    const QString a300(300, QLatin1Char('a'));
    const QString e300(300, QChar(0xE9));                   // two bytes each in UTF-8
    // Cutting by bytes or by UTF-16 units could split this character, leaving half a surrogate
    // pair in the name.
    const QString emoji = QString::fromUcs4(U"\U0001F600"); // four bytes, two UTF-16 units
    const QString dots300(300, QLatin1Char('.'));
    // Holds QString instead of the C strings used in the table above, because one row has a zero
    // character inside the URL and others are built from repeated text.
    struct Case {
        QString url;
        QString extensions;
        QString name;
    };
    // Length rows follow from 255 bytes less the four of ".pdf" or ".jpg", which leaves 251 for
    // the stem. With "é" that is 125 characters (250 bytes), since a 126th would need 252; with
    // the emoji it is 62 (248 bytes), since a 63rd would need 252. The row whose extension is
    // itself 300 letters has no room for a stem and a whole extension, so the name is simply cut:
    // "x." plus 253 letters makes 255.
    const Case cases[] = {
        {QStringLiteral("http://s.test/../../etc/passwd"), QStringLiteral("pdf"),
         QStringLiteral("passwd.jpg")},
        {QStringLiteral("http://s.test/a/.."), QStringLiteral("pdf"), QStringLiteral("...jpg")},
        {QStringLiteral("http://s.test/a/."), QStringLiteral("pdf"), QStringLiteral("..jpg")},
        {QStringLiteral("http://s.test/%2e%2e/"), QStringLiteral("pdf"), QStringLiteral(".jpg")},
        {QStringLiteral("http://s.test/%2e%2e"), QStringLiteral("pdf"),
         QStringLiteral("%2e%2e.jpg")},
        {QStringLiteral("http://s.test/%2e%2e%2f%2e%2e%2fx.pdf"), QStringLiteral("pdf"),
         QStringLiteral("%2e%2e%2f%2e%2e%2fx.pdf")},
        {QStringLiteral("http://s.test/..%2F..%2Fetc%2Fpasswd"), QStringLiteral("pdf"),
         QStringLiteral("..%2F..%2Fetc%2Fpasswd.jpg")},
        {QStringLiteral("http://s.test/..\\..\\x.pdf"), QStringLiteral("pdf"),
         QStringLiteral(".._.._x.pdf")},
        {QStringLiteral("..\\.."), QStringLiteral("pdf"), QStringLiteral(".._...jpg")},
        {QStringLiteral("http://s.test/.."), QStringLiteral("."), QStringLiteral("__")},
        {QStringLiteral("http://s.test/."), QStringLiteral("."), QStringLiteral("..jpg")},
        {QStringLiteral("http://s.test/a\x01\x1f\n\r\t") + QChar(0) + QStringLiteral("b.pdf"),
         QStringLiteral("pdf"), QStringLiteral("a______b.pdf")},
        {QStringLiteral("http://s.test/\x7f.pdf"), QStringLiteral("pdf"),
         QStringLiteral("\x7f.pdf")}, // DEL is a valid character on Linux
        // Reserved device names elsewhere; ordinary names here, kept as they are.
        {QStringLiteral("http://s.test/CON"), QStringLiteral("pdf"), QStringLiteral("CON.jpg")},
        {QStringLiteral("http://s.test/nul.pdf"), QStringLiteral("pdf"), QStringLiteral("nul.pdf")},
        {QStringLiteral("http://s.test/COM1.txt"), QStringLiteral("txt"),
         QStringLiteral("COM1.txt")},
        // Names of dots or blanks only: hidden or blank-led, but valid names.
        {QStringLiteral("http://s.test/...."), QStringLiteral("pdf"), QStringLiteral(".....jpg")},
        {QStringLiteral("http://s.test/   "), QStringLiteral("pdf"), QStringLiteral("   .jpg")},
        {QStringLiteral("http://s.test/ . "), QStringLiteral("pdf"), QStringLiteral(" . .jpg")},
        // Too long for the file system: cut before the extension, never inside a character.
        {QStringLiteral("http://s.test/") + a300 + QStringLiteral(".pdf"), QStringLiteral("pdf"),
         QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {QStringLiteral("http://s.test/") + a300, QStringLiteral("pdf"),
         QString(251, QLatin1Char('a')) + QStringLiteral(".jpg")},
        {QStringLiteral("http://s.test/") + a300 + QStringLiteral(".pdf?x=1"),
         QStringLiteral("pdf"), QString(251, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {QStringLiteral("http://s.test/") + e300 + QStringLiteral(".pdf"), QStringLiteral("pdf"),
         QString(125, QChar(0xE9)) + QStringLiteral(".pdf")},
        {QStringLiteral("http://s.test/") + emoji.repeated(100) + QStringLiteral(".pdf"),
         QStringLiteral("pdf"), emoji.repeated(62) + QStringLiteral(".pdf")},
        {QStringLiteral("http://s.test/") + dots300, QStringLiteral("pdf"),
         QString(251, QLatin1Char('.')) + QStringLiteral(".jpg")},
        {QStringLiteral("http://s.test/x.") + a300, a300,
         QStringLiteral("x.") + QString(253, QLatin1Char('a'))},
        // Exactly as long as allowed: kept whole.
        {QStringLiteral("http://s.test/") + QString(251, QLatin1Char('b')) + QStringLiteral(".pdf"),
         QStringLiteral("pdf"), QString(251, QLatin1Char('b')) + QStringLiteral(".pdf")},
    };
    for (const Case &c : cases) {
        // Shortened so that a failure on a URL of several hundred characters stays readable.
        const std::string label = c.url.left(60).toStdString();
        const QString name = FileNameFromUrl(c.url, c.extensions);
        EXPECT_EQ(name, c.name) << label;
        ExpectPlainEntryName(name, label);
        // However the name is numbered, it stays valid and keeps its extension.
        for (const qint64 k : {1LL, 10LL, 9223372036854775807LL}) {
            // The largest qint64 has 19 digits, so its suffix with the blank and brackets takes 22
            // bytes. A name already 255 bytes long must give up that much of itself, and the
            // number must survive the cut, or two numbered names could come out equal.
            const QString numbered = NumberedFileName(name, k);
            ExpectPlainEntryName(numbered, label);
            EXPECT_TRUE(numbered.contains(QStringLiteral(" (%1)").arg(k))) << label;
        }
    }
}

TEST(SanitizeFileName, ReplacesExactlyTheFortyOneCharacters) {
    QString forbidden;
    for (char16_t c = 0; c < 0x20; ++c)
        forbidden.append(QChar(c));
    // Nine printable characters join the 32 control characters, which makes 41.
    forbidden += QStringLiteral("\"*/:<>?\\|");
    // Fatal, because the expected string below is 41 replacements long and means nothing if the
    // input has another length.
    ASSERT_EQ(forbidden.size(), 41);
    EXPECT_EQ(SanitizeFileName(forbidden, QLatin1Char('_')), QString(41, QLatin1Char('_')));

    // Guards against replacing too much: a leading blank or dot, "%", DEL and letters beyond ASCII
    // must all pass through unchanged.
    const QString kept = QStringLiteral(" .~!@#$%^&()[]{};',=+-é\x7f日本");
    EXPECT_EQ(SanitizeFileName(kept, QLatin1Char('_')), kept);
    EXPECT_EQ(SanitizeFileName(QStringLiteral("a/b"), QLatin1Char('-')), QStringLiteral("a-b"));
}

TEST(NumberedFileName, PutsTheNumberBeforeTheLastExtension) {
    struct Case {
        const char *name;
        qint64 k;
        const char *numbered;
    };
    // Only the last dot counts, so "a.tar.gz" is split before ".gz". A name that starts with its
    // only dot has an empty stem, and the number then comes first, after a blank. "50%1.pdf"
    // contains what QString::arg treats as a placeholder; the number must not land there.
    const Case cases[] = {
        {"report.pdf", 2, "report (2).pdf"}, {".jpg", 1, " (1).jpg"},
        {"noext", 1, "noext (1)"},           {"a.tar.gz", 3, "a.tar (3).gz"},
        {"50%1.pdf", 1, "50%1 (1).pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberedFileName(QString::fromUtf8(c.name), c.k), QString::fromUtf8(c.numbered));
    // The longest name gives up the end of its stem to the number.
    EXPECT_EQ(NumberedFileName(QString(251, QLatin1Char('a')) + QStringLiteral(".pdf"), 12),
              QString(246, QLatin1Char('a')) + QStringLiteral(" (12).pdf"));
}

// The value -1 marks a missing entry and so stays distinct from 0, the size of an empty file. The
// sizes of a link and of a folder depend on the path or the file system, so those checks only ask
// for a value that is not negative.
TEST(FileSizeOf, SizeOfAnyEntryOrMinusOne) {
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("empty")), {});
    WriteFile(dir.filePath(QStringLiteral("some")), QByteArray(1234, 'x'));
    // The target is never created; a symbolic link can be made without it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                            dir.filePath(QStringLiteral("dangling"))));

    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("missing"))), -1);
    EXPECT_EQ(FileSizeOf(QString()), -1);
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("empty"))), 0);
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("some"))), 1234);
    EXPECT_GE(FileSizeOf(dir.filePath(QStringLiteral("dangling"))),
              0); // the link itself is an entry
    EXPECT_GE(FileSizeOf(dir.path()), 0);
}

TEST(MoveToFreeName, EveryMethodSkipsTakenNamesOfAnyKind) {
    const ClaimMethod methods[] = {ClaimMethod::RenameNoReplace, ClaimMethod::HardLink,
                                   ClaimMethod::Reserve};
    for (const ClaimMethod method : methods) {
        // A new folder for each method, so that the names one pass has taken cannot change the
        // number the next one reaches.
        QTemporaryDir dir;
        const QString folder = dir.path();
        WriteFile(dir.filePath(QStringLiteral("report.pdf")), "first");
        WriteFile(dir.filePath(QStringLiteral("report (1).pdf")), "second");
        // With a folder at number 2 and a dangling link at number 3, the first free name is number
        // 4. The link is the subtle case: QFile::exists follows links and answers false for it, so
        // a test for a free name built on that call would take number 3.
        ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("report (2).pdf")));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                                dir.filePath(QStringLiteral("report (3).pdf"))));
        WriteFile(dir.filePath(QStringLiteral(".part")), "downloaded");

        const QString path = MoveToFreeName(dir.filePath(QStringLiteral(".part")), folder,
                                            QStringLiteral("report.pdf"), method);

        // The enum is cast to int so that a failure shows which method was running.
        EXPECT_EQ(path, dir.filePath(QStringLiteral("report (4).pdf"))) << int(method);
        EXPECT_EQ(ReadFile(path), "downloaded") << int(method);
        // The old name must be gone too. This matters most for a hard link, which adds a second
        // name for the same file and leaves the first in place until it is removed.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".part")))) << int(method);
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("report.pdf"))), "first") << int(method);
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("report (1).pdf"))), "second")
            << int(method);
        // Opening the dangling link for writing would create its target, so this file appearing
        // would mean the data went through the link.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere"))))
            << int(method); // not followed
    }
}

TEST(MoveToFreeName, ReportsAFolderThatIsGone) {
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral(".part")), "downloaded");
    const QString gone = dir.filePath(QStringLiteral("gone"));
    // Caught by hand rather than with a throw assertion, because the message is checked as well.
    // Only its start is compared: it must name the full path with the plain, unnumbered name, and
    // whatever follows is left open.
    try {
        MoveToFreeName(dir.filePath(QStringLiteral(".part")), gone, QStringLiteral("a.pdf"));
        // FAIL returns from the test, so the check after the catch block runs only when an error
        // was raised.
        FAIL() << "no error raised";
    } catch (const Error &error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Cannot create file \"%1/a.pdf\". ").arg(gone)))
            << error.message().toStdString();
    }
    // The downloaded data must survive a failed move under its old name, as it may be the only
    // copy.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral(".part"))), "downloaded");
}
