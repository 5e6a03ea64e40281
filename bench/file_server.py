#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 for the benchmarks.

HTTP/1.1 with kept-alive connections, as common servers do, and sendfile for the bodies, so the
server is not what limits the clients. Answers ranges the usual way (Range with If-Range: 206
while the validator still names the file, 416 past its end, the whole file otherwise) and sends
an ETag and a Last-Modified. Writes the port it got to PORT_FILE.

  GET /__sent   the body bytes sent since the start (or the last /__reset), as text
  GET /__reset  sets that count to 0

Usage: file_server.py FOLDER PORT_FILE [--delay-ms MS] [--delay-prefix PATH]
  --delay-ms MS        wait so long before each answer (default 0) ...
  --delay-prefix PATH  ... to a path that starts with PATH (default: every path)
"""
import argparse
import email.utils
import http.server
import os
import threading
import time
import urllib.parse


class Stats:
    lock = threading.Lock()
    sent = 0

    @classmethod
    def add(cls, count):
        with cls.lock:
            cls.sent += count


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."
    delay = 0.0
    delay_prefix = "/"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path == "/__sent":
            return self.reply(200, str(Stats.sent).encode())
        if path == "/__reset":
            with Stats.lock:
                Stats.sent = 0
            return self.reply(200)
        if self.delay and path.startswith(self.delay_prefix):
            time.sleep(self.delay)
        local = os.path.realpath(os.path.join(self.folder, path.lstrip("/")))
        if not local.startswith(self.folder + os.sep) or not os.path.isfile(local):
            return self.reply(404, b"not here")
        info = os.stat(local)
        size = info.st_size
        etag = '"%x-%x"' % (info.st_mtime_ns, size)
        modified = email.utils.formatdate(info.st_mtime, usegmt=True)
        start, end, status = 0, size - 1, 200
        wanted = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if wanted.startswith("bytes=") and "," not in wanted and if_range in (None, etag, modified):
            first, _, last = wanted[6:].partition("-")
            if first.isdigit():
                if int(first) >= size:
                    return self.reply(416, headers=[("Content-Range", "bytes */%d" % size)])
                start, status = int(first), 206
                if last.isdigit():
                    end = min(end, int(last))
        count = end - start + 1 if size else 0
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(count))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", modified)
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if self.command == "HEAD" or count == 0:
            return
        self.wfile.flush()
        sent = 0
        try:
            with open(local, "rb") as body:
                sent = self.connection.sendfile(body, start, count)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        Stats.add(sent)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("port_file")
    parser.add_argument("--delay-ms", type=float, default=0)
    parser.add_argument("--delay-prefix", default="/")
    args = parser.parse_args()
    Handler.folder = os.path.realpath(args.folder)
    Handler.delay = args.delay_ms / 1000
    Handler.delay_prefix = args.delay_prefix
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.request_queue_size = 64
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
