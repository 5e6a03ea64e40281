#!/usr/bin/env python3
"""Serves a generated site of linked pages on 127.0.0.1 for the crawl benchmark.

Every response waits DELAY_MS first (default 20), as a distant server would, so a crawler that
fetches one page after another pays the delay once per page; requests are served on threads.
Page k (/site/p00001.html to /site/pNNNNN.html, and / as the root) links to ten pages below it
in a tree (so every page is reachable from /) and to a few pseudo-random others, in absolute,
relative and "../" forms and both quote kinds, and to file links (pdf, zip, png, js, css) that
a crawl lists but must not fetch. Pages are made on request, the same for every client.

GET /_stats answers "pages files other" (the requests since the last /_stats) and resets them.
Writes the port it got to PORT_FILE.

Usage: site_server.py PAGES PORT_FILE [DELAY_MS]
"""
import http.server
import os
import sys
import threading
import time

FILE_TYPES = {
    ".pdf": "application/pdf",
    ".zip": "application/zip",
    ".png": "image/png",
    ".js": "text/javascript",
    ".css": "text/css",
}


class Site:
    def __init__(self, pages, delay):
        self.pages = pages
        self.delay = delay
        self.lock = threading.Lock()
        self.counts = {"pages": 0, "files": 0, "other": 0}

    def count(self, kind):
        with self.lock:
            self.counts[kind] += 1

    def take_counts(self):
        with self.lock:
            counts = dict(self.counts)
            for key in self.counts:
                self.counts[key] = 0
        return counts

    def page(self, k):
        """The HTML of page k (0 is the root)."""
        n = self.pages
        links = []
        for child in range(10 * k + 1, 10 * k + 11):
            if child <= n:
                links.append(child)
        for step in (7, 131, 977):
            links.append((k * step + 3) % n + 1)
        rows = []
        for i, target in enumerate(links):
            name = "p%05d.html" % target
            if i % 4 == 0:
                href = '"/site/%s"' % name
            elif i % 4 == 1:
                href = "'%s'" % name if k else "'site/%s'" % name
            elif i % 4 == 2:
                href = '"../site/%s"' % name if k else '"/site/%s"' % name
            else:
                href = '"http://%s/site/%s"' % (self.host, name)
            rows.append('<li><a href=%s>Page %d</a> about topic %d, with some words '
                        'of description around it.</li>' % (href, target, target * 31 % 97))
        files = [
            '<a href="/files/report-%05d.pdf">Report</a>' % k,
            "<a href='/files/data-%05d.zip'>Data</a>" % k,
            '<img src="img/figure-%05d.png" alt="figure">' % (k % 50),
        ]
        body = "\n".join(rows) + "\n<p>" + " ".join(files) + "</p>\n"
        text = ("<p>" + "Lorem ipsum dolor sit amet, consectetur adipiscing elit. " * 20
                + "</p>\n")
        return ("<!DOCTYPE html>\n<html><head><title>Page %d</title>\n"
                '<link rel="stylesheet" href="/static/site.css">\n'
                '<script src="/static/app.js"></script></head>\n'
                "<body><h1>Page %d</h1>\n<ul>\n%s</ul>\n%s%s</body></html>\n"
                % (k, k, body, text, text))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Each response goes out in one write with Nagle off: otherwise a kept-alive connection
    # waits for the client's delayed ACK between the head and the body of every response.
    disable_nagle_algorithm = True
    site = None

    def do_GET(self):
        site = self.site
        path = self.path.split("?", 1)[0]
        if path == "/_stats":
            counts = site.take_counts()
            self.send(200, "text/plain", ("%d %d %d\n" % (
                counts["pages"], counts["files"], counts["other"])).encode())
            return
        time.sleep(site.delay)
        k = None
        if path in ("/", "/index.html"):
            k = 0
        elif path.startswith("/site/p") and path.endswith(".html"):
            try:
                k = int(path[len("/site/p"):-len(".html")])
            except ValueError:
                k = None
            if k is not None and not 1 <= k <= site.pages:
                k = None
        if k is not None:
            site.count("pages")
            self.send(200, "text/html; charset=utf-8", site.page(k).encode())
            return
        ext = os.path.splitext(path)[1]
        if ext in FILE_TYPES:
            site.count("files")
            self.send(200, FILE_TYPES[ext], b"x" * 4096)
            return
        site.count("other")
        self.send(404, "text/plain", b"not found\n")

    def send(self, status, content_type, body):
        head = ("HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (
            status, self.responses[status][0], content_type, len(body))).encode("ascii")
        try:
            self.wfile.write(head + body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def main():
    pages, port_file = int(sys.argv[1]), sys.argv[2]
    delay = (int(sys.argv[3]) if len(sys.argv) > 3 else 20) / 1000.0
    Handler.site = Site(pages, delay)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    Handler.site.host = "127.0.0.1:%d" % server.server_address[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
