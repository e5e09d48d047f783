#!/usr/bin/env python3
"""Runs a command beside a real HTTP server on loopback, for the usage-count tests.

    with_http_server.py -- COMMAND...

The server listens on a free port of 127.0.0.1 and answers POST /count.php with 200,
anything else with 404. Before answering, it appends one line per request to a log:
tab-separated key=value fields (method, target, version, agent, content_type, body,
and q.KEY for each decoded query value), values escaped so that a line stays a line.

The command gets QUOM_USAGE_HOST=127.0.0.1:PORT, QUOM_USAGE_LOG (the log's path) and
QUOM_USAGE_DEAD_PORT, a port that is bound but refuses connections. The exit code is
the command's.
"""
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.parse


def escape(data: bytes) -> str:
    out = []
    for byte in data:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x0D:
            out.append("\\r")
        elif byte == 0x0A:
            out.append("\\n")
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append("\\x%02X" % byte)
    return "".join(out)


class CountHandler(http.server.BaseHTTPRequestHandler):
    log_path = ""
    log_lock = threading.Lock()

    def do_POST(self):
        self.answer(200 if self.path.split("?")[0] == "/count.php" else 404)

    def do_GET(self):
        self.answer(404)

    def answer(self, status):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        fields = [
            ("method", self.command.encode()),
            ("target", self.path.encode("latin-1")),
            ("version", self.request_version.encode()),
            ("agent", (self.headers.get("User-Agent") or "").encode("latin-1")),
            ("content_type", (self.headers.get("Content-Type") or "").encode("latin-1")),
            ("body", body),
        ]
        query = urllib.parse.urlsplit(self.path).query
        for key, value in urllib.parse.parse_qsl(query, keep_blank_values=True,
                                                 encoding="latin-1"):
            fields.append(("q." + key, value.encode("latin-1")))
        line = "\t".join(key + "=" + escape(value) for key, value in fields)
        with self.log_lock, open(self.log_path, "a", encoding="ascii") as log:
            log.write(line + "\n")
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    args = sys.argv[1:]
    if args[:1] == ["--"]:
        args = args[1:]
    if not args:
        sys.exit("usage: with_http_server.py -- COMMAND...")

    work = tempfile.mkdtemp(prefix="quom-usage-")
    CountHandler.log_path = os.path.join(work, "requests.log")
    open(CountHandler.log_path, "w").close()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), CountHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Bound but not listening: a connection to it is refused at once.
    dead = socket.socket()
    dead.bind(("127.0.0.1", 0))

    env = dict(os.environ,
               QUOM_USAGE_HOST="127.0.0.1:%d" % server.server_address[1],
               QUOM_USAGE_LOG=CountHandler.log_path,
               QUOM_USAGE_DEAD_PORT=str(dead.getsockname()[1]))
    try:
        code = subprocess.call(args, env=env)
    finally:
        server.shutdown()
        dead.close()
    if code != 0:
        with open(CountHandler.log_path, encoding="ascii") as log:
            sys.stderr.write("requests received:\n" + log.read())
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)


if __name__ == "__main__":
    main()
