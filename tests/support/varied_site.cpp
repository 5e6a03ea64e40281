/*
 * Builds the site in the constructor: the text of each page is put together as a string and
 * registered with the server together with its delay. The home page leads to the thirty /p pages
 * and the big page; the /p pages lead to one another, to the /q leaf pages and to files. The
 * delays come from a fixed formula, so with the same arguments a page waits equally long on every
 * run.
 */
#include "support/varied_site.h"

namespace pellucor::test {
namespace {

constexpr int kPages = 30;
constexpr int kBigNewPages = 40;

} // namespace

VariedSite::VariedSite(int slowestMs, int bigPageMs) {
    const QString elsewhere = server.localhostUrl(QString());
    // Multiplying by 37 scatters neighbouring pages over 0 to slowestMs: with 40, delay(1) is 37
    // and delay(2) is 74 % 41 = 33.
    auto delay = [slowestMs](int n) {
        return slowestMs == 0 ? 0 : (n * 37) % (slowestMs + 1);
    };

    QString home = QStringLiteral("<html><body>");
    for (int n = 0; n < kPages; ++n)
        home += QStringLiteral("<a href=\"/p%1.html\">p%1</a>\n").arg(n);
    home += QStringLiteral("<a href=\"/big.html\">big</a> <a href=\"/r.html\">moved</a>\n"
                           "<a href=\"files/home.pdf\">home</a> <a href=\"%1/away.html\">away</a>"
                           "</body></html>")
                .arg(elsewhere);
    server.delayed(QStringLiteral("/"), delay(1), home.toUtf8());

    for (int n = 0; n < kPages; ++n) {
        // 7 and 11 share no factor with 30, so over the loop the back links reach every /p page
        // once and the loc entries every /q page once.
        const QString page =
            QStringLiteral("<a href=\"/p%1.html\">back</a> <a href='q%2.html'>leaf</a>\n"
                           "<a href=\"/p%2.html#top\">top</a> <a href=\"/p%3.html#top\">top</a>\n"
                           "<a href=\"/files/f%2.pdf\">f</a> <a href=\"/files/shared.pdf\">s</a>\n"
                           "<a href=\"%4/o%2.html\">out</a> <a href=\"/style%2.css\">css</a>\n"
                           "<loc>%5</loc>")
                .arg((n * 7) % kPages)
                .arg(n)
                .arg((n + 1) % kPages)
                .arg(elsewhere, server.url(QStringLiteral("/q%1.html").arg((n * 11) % kPages)));
        server.delayed(QStringLiteral("/p%1.html").arg(n), delay(n + 2), page.toUtf8());
        server.delayed(QStringLiteral("/q%1.html").arg(n), delay(n + 3),
                       QStringLiteral("<a href=\"/files/q%1.zip\">q</a> <a href=\"/\">home</a>")
                           .arg(n)
                           .toUtf8());
    }
    server.redirect(QStringLiteral("/r.html"), QStringLiteral("/q5.html"));

    // Thousands of links: out of scope and refused only on the window's thread, with new
    // pages and files among them.
    QString big;
    int newPage = 0;
    for (int i = 0; i < kBigPageLinks; ++i) {
        // 5200 / 40 is 130, so the new pages stand at i = 7, 137 and so on up to 5077, spread over
        // the whole page; the counter keeps them within the pages served below.
        if (i % (kBigPageLinks / kBigNewPages) == 7 && newPage < kBigNewPages)
            big += QStringLiteral("<a href=\"/b/%1.html\">n</a>\n").arg(newPage++);
        else
            big += QStringLiteral("<a href=\"%1/far/%2.html\">x</a>\n").arg(elsewhere).arg(i);
        if (i % 40 == 0)
            big += QStringLiteral("<img src=\"/files/big%1.pdf\">\n").arg(i);
    }
    server.delayed(QStringLiteral("/big.html"), bigPageMs >= 0 ? bigPageMs : delay(5),
                   big.toUtf8());
    for (int n = 0; n < kBigNewPages; ++n)
        server.delayed(
            QStringLiteral("/b/%1.html").arg(n), delay(n + 4),
            QStringLiteral("<a href=\"/files/b%1.pdf\">b</a> <a href=\"../p%2.html\">p</a>")
                .arg(n)
                .arg(n % kPages)
                .toUtf8());
}

} // namespace pellucor::test
