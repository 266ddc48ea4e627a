#!/usr/bin/env python3
"""A scripted HTTP/1.1 server on 127.0.0.1 that records every request byte for byte.

    recording_server.py --routes ROUTES.json --record RECORD [--lifetime S]
                        [--tls-cert PEM --tls-key PEM [--tls-min V] [--tls-max V]
                         [--ciphers LIST] [--curve NAME] [--alpn P1,P2]]

Prints "ready PORT" on stdout once it listens (any free port), then serves until
killed or until --lifetime seconds (default 120) have passed.

ROUTES.json (read again for each request, so a test may rewrite it) maps a request target (the path with its query, or the path alone)
to a reply; unknown targets get 404 "not found". A reply is an object:
    status (int, default 200), reason (default "OK"),
    headers ([[name, value], ...]), body (text, sent as UTF-8) or body_hex (raw bytes),
    stall_before_head (seconds to wait before answering),
    stall_in_body (seconds to wait after sending the body, with Content-Length
                   announcing 16 bytes more than are sent),
    close_before_head (true: close the connection without answering),
    status_line (the exact first line of the head, in place of "HTTP/1.1 status reason"),
    interim ([status line, ...]: interim heads without fields sent before the head).
Every reply carries Content-Length (unless it names Transfer-Encoding; the body
is then sent as given) and "Connection: close", unless its headers name them; the connection closes after each reply.

RECORD gets, for each request, the line "request N" followed by the N bytes of
the request as received (head and body) and a newline; for each TLS connection
the line "tls VERSION ALPN SNI" ("-" for no ALPN protocol chosen or no server
name sent) before its request.
TLS versions: 1.1, 1.2, 1.3.
"""
import argparse
import json
import ssl
import threading
import time

from test_listener import serve_forever

VERSIONS = {
    "1.1": ssl.TLSVersion.TLSv1_1,
    "1.2": ssl.TLSVersion.TLSv1_2,
    "1.3": ssl.TLSVersion.TLSv1_3,
}
record_lock = threading.Lock()


def append_record(path, data):
    with record_lock, open(path, "ab") as f:
        f.write(data)


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + rest, head.split(b"\r\n")[0]


def reply_bytes(route, extra):
    body = bytes.fromhex(route["body_hex"]) if "body_hex" in route else route.get("body", "").encode()
    headers = [(n, v) for n, v in route.get("headers", [])]
    names = {n.lower() for n, _ in headers}
    if "content-length" not in names and "transfer-encoding" not in names:
        headers.append(("Content-Length", str(len(body) + extra)))
    if "connection" not in names:
        headers.append(("Connection", "close"))
    head = "".join(line + "\r\n\r\n" for line in route.get("interim", []))
    head += route.get("status_line", "HTTP/1.1 %d %s" % (route.get("status", 200), route.get("reason", "OK")))
    head += "\r\n"
    head += "".join("%s: %s\r\n" % (n, v) for n, v in headers) + "\r\n"
    return head.encode("latin-1"), body


def serve(conn, args, tls):
    try:
        if tls is not None:
            conn = tls.wrap_socket(conn, server_side=True)
            version = {"TLSv1.1": "1.1", "TLSv1.2": "1.2", "TLSv1.3": "1.3"}.get(conn.version(), "?")
            line = "tls %s %s %s\n" % (version, conn.selected_alpn_protocol() or "-",
                                       getattr(conn, "sni", None) or "-")
            append_record(args.record, line.encode())
        got = read_request(conn)
        if got is None:
            return
        raw, request_line = got
        append_record(args.record, b"request %d\n" % len(raw) + raw + b"\n")
        with open(args.routes) as f:
            routes = json.load(f)
        parts = request_line.decode("latin-1").split(" ")
        target = parts[1] if len(parts) > 1 else "/"
        route = routes.get(target) or routes.get(target.split("?")[0]) or {
            "status": 404, "reason": "Not Found", "body": "not found"}
        if route.get("close_before_head"):
            return
        time.sleep(route.get("stall_before_head", 0))
        stall = route.get("stall_in_body", 0)
        head, body = reply_bytes(route, 16 if stall else 0)
        conn.sendall(head + body)
        time.sleep(stall)
    except (OSError, ssl.SSLError, ValueError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--tls-min")
    parser.add_argument("--tls-max")
    parser.add_argument("--ciphers")
    parser.add_argument("--curve")
    parser.add_argument("--alpn")
    args = parser.parse_args()

    tls = None
    if args.tls_cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.tls_cert, args.tls_key)
        if args.tls_min:
            tls.minimum_version = VERSIONS[args.tls_min]
        if args.tls_max:
            tls.maximum_version = VERSIONS[args.tls_max]
        if args.ciphers:
            tls.set_ciphers(args.ciphers)
        if args.curve:
            tls.set_ecdh_curve(args.curve)
        if args.alpn:
            tls.set_alpn_protocols(args.alpn.split(","))

        def remember_sni(sock, name, context):
            sock.sni = name

        tls.sni_callback = remember_sni

    serve_forever(lambda conn: serve(conn, args, tls), args.lifetime)


if __name__ == "__main__":
    import warnings
    warnings.simplefilter("ignore", DeprecationWarning)  # TLS 1.1 is deprecated, on purpose here
    main()
