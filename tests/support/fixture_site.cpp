/*
 * Builds a small web of linked pages and files on one loopback server, for a crawler to walk and a
 * downloader to fetch. The constructor registers the routes; the host helpers then turn a path
 * into an address under one of three names. Routes are matched by path alone, so the three names
 * reach the same pages, and only the links decide which host a page is met under.
 */
#include "support/fixture_site.h"

namespace pellucor::test {

FixtureSite::FixtureSite() {
    // The member server is already listening here, so host() can put its port into the links. One
    // file is linked as relative text and again from /a.html as /files/one.pdf, and /a.html is
    // linked twice, so duplicates must be merged.
    const QString index =
        QStringLiteral(R"html(<html><head><link href="/style.css" rel="stylesheet"></head><body>
<a href="/a.html">A</a> <a href='b.html'>B</a> <a href="/a.html">A again</a>
<a href="%1/w.html">www</a> <a href="%2/o.html">other</a>
<a href="/unwanted/u.html">unwanted</a> <a href="/image.png">picture</a> <a href="mailto:x@site.localhost">mail</a>
<p>Get <a href="files/one.pdf">the first file</a>.</p></body></html>)html")
            .arg(host(QStringLiteral("www.site")), host(QStringLiteral("other")));
    server.page(QStringLiteral("/"), index);
    server.page(QStringLiteral("/a.html"),
                QStringLiteral("<a href=\"c.html\">C</a> <a href=\"/files/one.pdf\">1</a> <a "
                               "href=\"files/two.zip\">2</a>"));
    // The link home closes a loop: a crawl ends only if it remembers visited pages.
    server.page(QStringLiteral("/b.html"),
                QStringLiteral("<a href=\"/\">home</a> <img src=\"B.pdf\">"));
    server.page(QStringLiteral("/c.html"), QStringLiteral("<a href=\"/sitemap.xml\">map</a>"));
    // /d.html, and so three.pdf, is reachable only through this loc entry.
    server.page(QStringLiteral("/sitemap.xml"),
                QStringLiteral("<urlset><url><loc>%1/d.html</loc></url></urlset>")
                    .arg(host(QStringLiteral("site"))),
                QStringLiteral("application/xml"));
    server.page(QStringLiteral("/d.html"), QStringLiteral("<a href=\"/files/three.pdf\">3</a>"));
    server.page(QStringLiteral("/w.html"), QStringLiteral("<a href=\"/files/w.pdf\">w</a>"));
    server.page(QStringLiteral("/o.html"), QStringLiteral("<a href=\"/files/o.pdf\">o</a>"));
    server.page(QStringLiteral("/unwanted/u.html"),
                QStringLiteral("<a href=\"/files/u.pdf\">u</a>"));
    // The files themselves, for downloads: B.pdf is smaller than the default minimum size.
    const std::pair<const char *, int> files[] = {
        {"/files/one.pdf", 2000}, {"/files/two.zip", 3000}, {"/files/three.pdf", 4000},
        {"/B.pdf", 500},          {"/files/w.pdf", 1500},   {"/files/o.pdf", 1500},
        {"/files/u.pdf", 1500}};
    for (const auto &[path, size] : files)
        server.bytes(QString::fromLatin1(path), FileBody(size),
                     QStringLiteral("application/octet-stream"));
}

// Letters a to z repeat, so byte 26 is 'a' again and FileBody(28) ends in "ab". Equal sizes give
// equal bytes: w.pdf, o.pdf and u.pdf cannot be told apart by content.
QByteArray FixtureSite::FileBody(int size) {
    QByteArray body;
    body.reserve(size);
    for (int i = 0; i < size; ++i)
        body.append(char('a' + i % 26));
    return body;
}

} // namespace pellucor::test
