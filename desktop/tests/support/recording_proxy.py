#!/usr/bin/env python3
"""An HTTP proxy on 127.0.0.1 that records the requests it gets.

    recording_proxy.py --record RECORD [--heads HEADS] [--lifetime S]

Prints "ready PORT" on stdout once it listens, then serves until killed or until
--lifetime seconds (default 120) have passed. "CONNECT host:port" opens a tunnel;
a request in absolute form ("GET http://host:port/path HTTP/1.1") is passed on
to that host with its target in origin form, the rest of the bytes unchanged.
RECORD gets one line per request: its request line as received. HEADS, when
given, gets the head of each request byte for byte, up to and with the empty
line that ends it.
"""
import argparse
import socket
import threading
from urllib.parse import urlsplit

from test_listener import serve_forever


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client, record, heads, lock):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = client.recv(65536)
            if not chunk:
                return
            data += chunk
        line, _, rest = data.partition(b"\r\n")
        with lock:
            with open(record, "ab") as f:
                f.write(line + b"\n")
            if heads:
                with open(heads, "ab") as f:
                    f.write(data.partition(b"\r\n\r\n")[0] + b"\r\n\r\n")
        method, target, version = line.decode("latin-1").split(" ")
        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            upstream = socket.create_connection((host, int(port)), timeout=30)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            rest = rest.partition(b"\r\n\r\n")[2]
            if rest:
                upstream.sendall(rest)
        else:
            parts = urlsplit(target)
            upstream = socket.create_connection((parts.hostname, parts.port or 80), timeout=30)
            path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
            upstream.sendall(("%s %s %s\r\n" % (method, path, version)).encode("latin-1") + rest)
        other = threading.Thread(target=pump, args=(upstream, client), daemon=True)
        other.start()
        pump(client, upstream)
        other.join(30)
    except (OSError, ValueError):
        pass
    finally:
        client.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--heads")
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    lock = threading.Lock()
    serve_forever(lambda client: serve(client, args.record, args.heads, lock), args.lifetime)


if __name__ == "__main__":
    main()
