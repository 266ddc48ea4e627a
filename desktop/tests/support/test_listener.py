"""The accept loop the test servers share: 127.0.0.1 only, any free port, bounded lifetime."""
import socket
import threading
import time


def serve_forever(serve, lifetime):
    """Prints "ready PORT", then hands each connection to serve(conn) on its own
    thread until `lifetime` seconds have passed."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    listener.settimeout(0.5)
    print("ready %d" % listener.getsockname()[1], flush=True)
    end = time.monotonic() + lifetime
    while time.monotonic() < end:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        conn.settimeout(30)
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
