#!/usr/bin/env python3
"""Serves a generated site of linked pages on 127.0.0.1 for the crawl benchmark.

Every response waits --delay-ms first (default 20), as a distant server would, so a crawler that
fetches one page after another pays the delay once per page; requests are served on threads.
Page k (/site/p00001.html to /site/pNNNNN.html, and / as the root) links to ten pages below it
in a tree (so every page is reachable from /) and to a few pseudo-random others, in absolute,
relative and "../" forms and both quote kinds, and to file links (pdf, zip, png, js, css) that
a crawl lists but must not fetch. Pages are made on request, the same for every client.

With --slow-every N, every Nth page (N, 2N, ... below PAGES) waits SLOW_MS (--slow-ms, default
1000) instead: a site with a few heavy pages among many quick ones.

With --big-mib M, two more pages of about M MiB each are served at once, for measuring the
memory one huge page costs: /big/links.html, nothing but links (a distinct page on another
host and one of a thousand files on each line), and /big/text.html, plain text.

GET /_stats answers "pages files other" (the requests since the last /_stats) and resets them.
Writes the port it got to PORT_FILE.

Usage: site_server.py PAGES [--delay-ms MS] [--slow-every N] [--slow-ms MS] [--big-mib M] PORT_FILE
"""
import argparse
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
    def __init__(self, pages, delay, slow_every=0, slow_delay=1.0, big_mib=0):
        self.pages = pages
        self.delay = delay
        self.slow_every = slow_every
        self.slow_delay = slow_delay
        self.big_bytes = big_mib * 1024 * 1024
        self.big = {}
        self.lock = threading.Lock()
        self.counts = {"pages": 0, "files": 0, "other": 0}

    def delay_of(self, k):
        """How long page k waits before it answers."""
        if self.slow_every and k and k % self.slow_every == 0 and k < self.pages:
            return self.slow_delay
        return self.delay

    def big_page(self, name):
        """The huge page /big/NAME, made once."""
        with self.lock:
            if name not in self.big:
                if name == "links.html":
                    line = ('<a href="http://elsewhere.test/p/%07d.html">p</a> '
                            '<a href="/f/r%03d.pdf">f</a>\n')
                    parts, size, i = [], 0, 0
                    while size < self.big_bytes:
                        part = line % (i, i % 1000)
                        parts.append(part)
                        size += len(part)
                        i += 1
                    self.big[name] = "".join(parts).encode()
                elif name == "text.html":
                    line = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do "
                            "eiusmod tempor. Ut enim ad minim veniam, quis nostrud.\n")
                    self.big[name] = (line * (self.big_bytes // len(line) + 1)).encode()
                else:
                    return None
            return self.big[name]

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
        if site.big_bytes and path.startswith("/big/"):
            body = site.big_page(path[len("/big/"):])
            if body is not None:
                site.count("pages")
                self.send(200, "text/html; charset=utf-8", body)
                return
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
        time.sleep(site.delay if k is None else site.delay_of(k))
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
    parser = argparse.ArgumentParser(description="Serves a generated site for the crawl benchmark.")
    parser.add_argument("pages", type=int)
    parser.add_argument("port_file")
    parser.add_argument("--delay-ms", type=int, default=20)
    parser.add_argument("--slow-every", type=int, default=0)
    parser.add_argument("--slow-ms", type=int, default=1000)
    parser.add_argument("--big-mib", type=int, default=0)
    args = parser.parse_args()
    port_file = args.port_file
    Handler.site = Site(args.pages, args.delay_ms / 1000.0, args.slow_every,
                        args.slow_ms / 1000.0, args.big_mib)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    Handler.site.host = "127.0.0.1:%d" % server.server_address[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
