#!/usr/bin/env python3
"""A stand-in for the maker's site, on 127.0.0.1, for the site tests.

Usage: site_server.py DIR
Prints "ready PORT" once listening. Every request is answered from DIR/reply.json,
read afresh each time: {"status": 200, "reason": "OK", "body": "text"} or
{"status": 200, "body_hex": "7b7d"}; {"status": 200, "body": "{}"} when absent.
With "status_line": TEXT the head starts with exactly that line instead of one
built from the status and reason. With "stall": N the body is announced longer than it is and the server waits
N seconds after sending what it has before closing.
Each request is appended to DIR/requests.jsonl as one JSON line:
{"method", "path", "headers": [[lower-case name, value], ...], "body"}.
Ends when its standard input closes, or after five minutes at the latest.
"""
import http.server
import json
import os
import sys
import threading
import time

DIR = sys.argv[1]
LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k.lower(), v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
        }
        with LOCK:
            with open(os.path.join(DIR, "requests.jsonl"), "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
            try:
                with open(os.path.join(DIR, "reply.json"), encoding="utf-8") as f:
                    reply = json.load(f)
            except FileNotFoundError:
                reply = {"status": 200, "body": "{}"}
        if "body_hex" in reply:
            payload = bytes.fromhex(reply["body_hex"])
        else:
            payload = reply.get("body", "").encode("utf-8")
        if "status_line" in reply:
            self.wfile.write((reply["status_line"] + "\r\n").encode("latin-1"))
        else:
            self.send_response_only(reply["status"], reply.get("reason", "Whatever"))
        self.send_header("Content-Type", "application/json")
        stall = reply.get("stall", 0)
        self.send_header("Content-Length", str(len(payload) + (10 if stall else 0)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(payload)
        if stall:
            self.wfile.flush()
            time.sleep(stall)
        self.close_connection = True

    do_GET = handle_any
    do_POST = handle_any

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ready", server.server_address[1], flush=True)
    done = threading.Event()

    def wait_stdin():
        sys.stdin.read()
        done.set()

    threading.Thread(target=wait_stdin, daemon=True).start()
    done.wait(timeout=300)
    server.shutdown()


if __name__ == "__main__":
    main()
