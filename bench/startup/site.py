"""The site for the start-up runs: answers the ping on 127.0.0.1 and tells when it came.

Prints "site PORT" once ready, then "ping NANOSECONDS" (CLOCK_MONOTONIC, the
moment the request line and headers were read) for every ping. Ends when its
standard input closes.
"""

import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PING = "/api/desktop/immo/ping"


class Site(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        arrived = time.monotonic_ns()
        found = self.path == PING
        body = b'{"ok":true}' if found else b'{"error":"not found"}'
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if found:
            print("ping %d" % arrived, flush=True)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Site)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("site %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
