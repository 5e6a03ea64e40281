// The fast link and file scans against the literal ones (literal_scans.h) on generated pages:
// every result, and its position, must be the same.
#include "core/crawler/file_link_scan.h"
#include "core/crawler/page_link_scan.h"
#include "core/text/line_list.h"
#include "literal_scans.h"
#include "support/qt_printers.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>

using namespace pellucor;
using namespace std::literals;

namespace {

// A text with its control, non-ASCII and astral characters spelled out, to paste into a test.
std::string Visible(const QString &text) {
    // Works on UTF-16 units, so an astral character is written as its two surrogates.
    std::string out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\r')
            out += "\\r";
        else if (u == '\n')
            out += "\\n";
        else if (u == '\t')
            out += "\\t";
        else if (u == '\\')
            out += "\\\\";
        else if (u == '"')
            out += "\\\"";
        else if (u < 0x20 || u > 0x7e) {
            // Room for a backslash, the u, four hex digits and the closing NUL, 7 in all; a single
            // unit never needs more than four digits.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(u));
            out += buffer;
        } else
            out += char(u);
    }
    return '"' + out + '"';
}

// Written in braces with quoted items, so that empty entries and blanks at the ends of an entry
// can be seen.
std::string Visible(const QStringList &list) {
    std::string out = "{";
    for (qsizetype i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + Visible(list.at(i));
    return out + "}";
}

// Page texts built from the pieces the scans react to, in random order and letter case.
class PageGenerator {
public:
    // The seed alone determines what is drawn, so the number in a failure message is enough to
    // make the same page again.
    explicit PageGenerator(quint64 seed) : m_random(seed) {}

    // Gives 0 to n - 1, both included, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }

    // Takes the array by reference, so that its length is deduced and a piece added to a table is
    // drawn without further changes.
    template <typename T, std::size_t N> const T &pick(const T (&items)[N]) {
        return items[below(int(N))];
    }

    // Touches ASCII letters only. About 30 in 100 of them are set to a random case, which may be
    // the one they already have.
    QString randomCase(const QString &text) {
        QString out = text;
        for (QChar &c : out) {
            if (c.unicode() < 0x80 && c.isLetter() && chance(30))
                c = chance(50) ? c.toUpper() : c.toLower();
        }
        return out;
    }

    // Draws one to three entries, or now and then an empty list. Besides ordinary extensions the
    // pool holds ones with quotes, brackets, dots, tabs and line breaks, and ones where one is the
    // start of another, such as js, json and js.map, so that cuts for one extension affect the
    // next.
    QString extensionList() {
        static const char *const pool[] = {
            "pdf",
            "js",
            "json",
            "zip",
            "gz",
            "tar.gz",
            "html",
            "htm",
            "a\"b",
            "x'y",
            "p(q",
            "=z",
            "c)",
            "d>",
            "e.",
            ".",
            "..",
            "PDF",
            "x\ty",
            "a\r\nb",
            "\xc3\xa9",
            "s",
            "js.map",
            "'",
            "=",
            "(",
            "b\"",
            "dat",
            "css",
            "m e",
            // A backward delimiter next to a forward one or a line break: a cut can join them.
            "a=\"",
            "=\"",
            "('",
            "x=)",
            "\"'",
            "=>",
            "k=\r\n pdf",
        };
        if (chance(3))
            return {};
        QString list;
        const int count = 1 + below(3);
        for (int i = 0; i < count; ++i) {
            // A separator always stands between two entries and sometimes before the first, at
            // times as a run of blanks and a tab, to exercise the splitting too.
            if (i || chance(10))
                list += chance(80) ? QStringLiteral(" ") : QStringLiteral("  \t ");
            list += QString::fromUtf8(pick(pool));
        }
        if (chance(10))
            list += QStringLiteral(" ");
        return list;
    }

    // The extensions are passed in so that real hits appear often; pieces drawn at random would
    // seldom form one.
    QString page(const QString &extensions, int maxPieces) {
        static const char *const pieces[] = {
            "a",
            "b",
            "x",
            "Q",
            "Z",
            "0",
            "9",
            "/",
            "\\/",
            "\\",
            ":",
            "?",
            "#",
            "&amp;",
            ".",
            "..",
            "../",
            "//",
            "http://",
            "https://",
            "HTTP://",
            "\"",
            "'",
            "(",
            ")",
            "=",
            "<",
            ">",
            " ",
            " ",
            " ",
            "\t",
            "\r",
            "\n",
            "\r\n",
            "\r\n",
            " href=\"",
            " HREF='",
            " hReF=\"",
            " href='",
            "href=\"",
            " href =\"",
            "<loc>",
            "<LOC>",
            "</loc>",
            "<LoC>",
            "<a",
            "</a>",
            "url(",
            "=\"",
            "\xc3\xa9",
            "\xc3\x89",
            "\xc3\x9f",
            "\xe2\x84\xaa",
            "\xc2\xad",
            "\xe2\x80\x8b",
            "\x01",
            "\xf0\x9f\x98\x80",
            "\xf0\x90\x90\x80",
            "\xf0\x90\x90\xa8",
            "\xd0\x96",
        };
        // Split at blanks only, so m e gives two tokens here while x, tab, y stays one.
        const QStringList tokens = extensions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString text;
        // Puts a hit at the very start at times, where the scan to the left has no delimiter to
        // meet.
        if (!tokens.isEmpty() && chance(15))
            text += QLatin1Char('.') + randomCase(tokens.at(below(int(tokens.size()))));
        // Can be 0, so empty pages are generated as well.
        const int count = below(maxPieces + 1);
        for (int i = 0; i < count; ++i) {
            const int kind = below(100);
            if (kind < 20 && !tokens.isEmpty()) {
                // The letter case is varied here too, since the extension has to be found
                // regardless of it.
                text += QLatin1Char('.') + randomCase(tokens.at(below(int(tokens.size()))));
            } else if (kind < 23) {
                // Reached by 3 draws in 100 when there are tokens. Without tokens the branch above
                // is never taken, and its 20 draws end up here as well.
                text += QChar(char16_t(0)); // ends the text for the file scan only
            } else {
                text += randomCase(QString::fromUtf8(pick(pieces)));
            }
        }
        // Puts a hit at the very end at times, so that the scan to the right runs out of text.
        if (!tokens.isEmpty() && chance(15))
            text += QLatin1Char('.') + randomCase(tokens.at(below(int(tokens.size()))));
        return text;
    }

private:
    std::mt19937_64 m_random;
};

// Covers a page in a folder, a host without a path, no address at all, a path ending in a slash
// and a scheme other than http.
const QString kPageUrls[] = {
    QStringLiteral("http://site.test/x/p.html"), QStringLiteral("https://site.test"),  QString(),
    QStringLiteral("http://h.test/a/b/"),        QStringLiteral("ftp://other.test/y"),
};

// Compares both scans on one page, the one raw candidate list resolved against every page
// URL; reports the seed and input of a mismatch.
bool SameResults(quint64 seed, const QString &text, const QString &extensions) {
    // Never set in this function, so all scans run to their end.
    StopRequested stop;
    QStringList expectedLinks;
    literal::ScanPageLinks(text, stop, [&](const QString &link) { expectedLinks.append(link); });
    const QStringList links = PageLinks(text, stop);
    // Packed as the crawl keeps them, and compressed as it keeps them longer.
    const TextPack pack = PackedPageLinks(text, stop);
    const QStringList packed = pack.toStringList();
    const QStringList unpacked = TextPack::uncompressed(pack.compressed()).toStringList();
    // The callback form is collected on its own, because the list and the pack are obtained
    // through other functions and each could go wrong separately.
    QStringList offered;
    ScanPageLinks(text, stop, [&](const QString &link) { offered.append(link); });
    // Raw candidates do not depend on the page address, so they are scanned once and then resolved
    // against each address in the loop.
    const QStringList expectedRaw = literal::RawFileCandidates(text, extensions, stop);
    const QStringList raw = RawFileCandidates(text, extensions, stop);
    // As the crawl scans a fetched page, whose line breaks are known to be normalized.
    const QStringList rawOfPage = RawFileCandidates(NormalizeLineBreaks(text), extensions, stop,
                                                    TextForm::Normalized);

    for (const QString &pageUrl : kPageUrls) {
        const QStringList expectedFiles =
            literal::FileLinkCandidates(text, pageUrl, extensions, stop);
        const QStringList files = FileLinkCandidates(text, pageUrl, extensions, stop);
        const QStringList resolved = ResolveFileCandidates(raw, pageUrl);
        // File results are checked along two ways, scanned directly for this address and resolved
        // from the raw list; both must equal the literal result, order included.
        if (links == expectedLinks && offered == expectedLinks && packed == expectedLinks &&
            unpacked == expectedLinks && raw == expectedRaw && rawOfPage == expectedRaw &&
            files == expectedFiles &&
            resolved == expectedFiles)
            continue;
        ADD_FAILURE() << "seed " << seed << ", locale " << QLocale().name().toStdString()
                      << "\n  text:       " << Visible(text)
                      << "\n  extensions: " << Visible(extensions)
                      << "\n  page URL:   " << Visible(pageUrl)
                      << "\n  links:      " << Visible(links) << " (offered " << Visible(offered)
                      << ")\n  expected:   " << Visible(expectedLinks)
                      << "\n  raw:        " << Visible(raw)
                      << "\n  expected:   " << Visible(expectedRaw)
                      << "\n  files:      " << Visible(files) << " (resolved " << Visible(resolved)
                      << ")\n  expected:   " << Visible(expectedFiles);
        // Ends at the first address that differs, so one bad page gives one report instead of
        // five.
        return false;
    }
    return true;
}

// Runs count generated pages from the given first seed; false after the first mismatch.
bool RunCases(quint64 firstSeed, int count, int maxPieces) {
    for (quint64 seed = firstSeed; seed < firstSeed + quint64(count); ++seed) {
        // A new generator for every seed, so that a failing page can be made again without running
        // the ones before it.
        PageGenerator generator(seed);
        // Has to be drawn before the page: both take from the same random sequence, and the page
        // needs the extensions to build hits.
        const QString extensions = generator.extensionList();
        const QString text = generator.page(extensions, maxPieces);
        if (!SameResults(seed, text, extensions))
            return false;
    }
    return true;
}

// Sets the default locale for the length of a scope, since the sort of the file lists follows it,
// and puts the former one back even when an assertion leaves the test early.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }

private:
    // Not set by the constructor explicitly: members are initialized before the constructor's body
    // runs, so this holds the default locale as it was before the change.
    QLocale m_saved;
};

} // namespace

// In the first case the extension holds a quote, which also ends a cut. The first hit is cut from
// x up to that quote, giving x.a and leaving "b.a"b" behind. The next cut begins after the leading
// quote and gives b.a. What remains, ""b", has no further hit.
TEST(ScanDifferential, HandPickedJoinsAndEnds) {
    struct Case {
        std::u16string_view text; // a view, so that a NUL inside is kept
        std::u16string_view extensions;
    };
    // Cuts whose join makes a new occurrence, occurrences overlapping a cut, scans that run to
    // the end of the text, and extensions that hold delimiters, dots or line breaks.
    const Case cases[] = {
        {u"x.a\"b.a\"b\""sv, u"a\"b"sv},
        {u"=.a\"b"sv, u"a\"b"sv},
        {u"y=.=z.=z"sv, u"=z"sv},
        {u"p(.p(q.p(q)"sv, u"p(q"sv},
        {u"...."sv, u"."sv},
        {u"a...b.."sv, u".. ."sv},
        {u"f.tar.gz.gz"sv, u"gz tar.gz"sv},
        {u"tail.pdf"sv, u"pdf"sv},
        {u"tail.pdf\r"sv, u"pdf"sv},
        {u"one.pdf\ntwo.pdf\r\nthree.pdf\rfour.pdf"sv, u"pdf"sv},
        {u"x.a\r\nb.a\nb"sv, u"a\r\nb"sv},
        {u"q.c)c).c)"sv, u"c)"sv},
        {u"'.x'y'.x'y"sv, u"x'y"sv},
        {u".js.json.JSON.jsp \"a.js\""sv, u"js json"sv},
        {u"a.pdf\0b.pdf"sv, u"pdf"sv},
        {u" .e. .e..e."sv, u"e."sv},
        {u".a=x.a=\""sv, u"a=\""sv},
        {u"x.k=y.k="sv, u"k=\r\n pdf"sv},
        {u"(.('z.('"sv, u"('"sv},
        // Lines that the locale's collation ignores wholly, next to an empty line.
        {u"\"\r\n\u0001\r\n\r\nx.pdf\""sv, u"pdf"sv},
        {u"\"\r\n\u200B\r\n\r\n\u00AD\r\nx.pdf\""sv, u"pdf"sv},
        // Equal up to astral letters that differ only in case (U+10400, U+10428).
        {u"\"a\U00010400b.pdf\" \"a\U00010428a.pdf\""sv, u"pdf"sv},
    };
    // Run under both, because the order of the file lists and the entries that count as equal
    // depend on the collation.
    for (const QLocale &sortLocale : {QLocale::c(), QLocale(QLocale::English)}) {
        DefaultLocale locale{sortLocale};
        for (const Case &c : cases) {
            const QString text = QStringView(c.text).toString();
            const QString extensions = QStringView(c.extensions).toString();
            // No generator is involved, so seed 0 in a message stands for a hand-picked case; the
            // message shows the text itself.
            EXPECT_TRUE(SameResults(0, text, extensions));
        }
    }
}

TEST(ScanDifferential, GeneratedPages) {
    // Fixed, so that the outcome does not depend on the locale of the machine.
    DefaultLocale locale{QLocale::c()};
    // Many short pages first, then fewer with up to 600 pieces, where more cuts follow each other
    // in one text. The seed ranges, 1 to 20000 and 100001 to 100800, do not overlap.
    EXPECT_TRUE(RunCases(1, 20000, 60));
    EXPECT_TRUE(RunCases(100001, 800, 600));
}

TEST(ScanDifferential, GeneratedPagesSortedByOtherLocales) {
    // The same 1000 seeds serve every locale, so a failure under only one of them points to the
    // sorting.
    for (const char *name : {"en_US", "de_DE", "sv_SE", "tr_TR", "ja_JP"}) {
        DefaultLocale locale{QLocale(QString::fromLatin1(name))};
        EXPECT_TRUE(RunCases(200001, 1000, 60)) << name;
    }
}

// Compares where the scans stop, not only what they find, so the stop is set from inside the
// callback.
TEST(ScanDifferential, StopsAtTheSameLink) {
    // A stop set while a link is offered ends both scans after that same link.
    for (quint64 seed = 300001; seed < 301001; ++seed) {
        PageGenerator generator(seed);
        // No extensions are given, as only links are scanned here.
        const QString text = generator.page(QString(), 80);
        // From 0 to 5. The size is at least 1 when it is compared, so 0 never sets the stop and
        // those pages are scanned to the end, as are pages with fewer links than the number drawn.
        const int stopAfter = generator.below(6);
        // Takes the scan as a parameter, so both run with the same callback, each with a stop and
        // a list of its own.
        const auto offered = [&](auto scan) {
            StopRequested stop;
            QStringList links;
            scan(text, stop, [&](const QString &link) {
                links.append(link);
                if (links.size() == stopAfter)
                    stop.set();
            });
            return links;
        };
        const QStringList expected = offered(literal::ScanPageLinks);
        const QStringList links = offered(ScanPageLinks);
        ASSERT_EQ(links, expected) << "seed " << seed << ", text " << Visible(text);
    }
}

TEST(ScanDifferential, NothingOnceStopped) {
    StopRequested stop;
    stop.set();
    // Holds a link, a loc entry and two file addresses, so an empty result can only come from the
    // stop.
    const QString text = QStringLiteral("<a href=\"a.pdf\"><loc>b.pdf</loc>");
    EXPECT_TRUE(PageLinks(text, stop).isEmpty());
    EXPECT_TRUE(RawFileCandidates(text, QStringLiteral("pdf"), stop).isEmpty());
}
