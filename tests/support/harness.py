"""What the python tests and the start-up benchmark share.

Xvfb() starts a display of its own; desktop_env() is the environment a
windowed program runs in; Program starts one with its output in two files;
descendants() and memory_kib() read the process tree from /proc; free_port()
and exchange() are raw loopback connections; RecordingSite is a site on
127.0.0.1 that keeps every request; wait_for() polls a condition.
"""

import dataclasses
import http.server
import json
import os
import select
import socket
import subprocess
import threading
import time

TITLE = "Lumerand Desktop — Orvelle"  # the main window's
# GTK and WebKit keep caches for the life of the process.
APP_ASAN = "detect_leaks=0"
LEFT_OUT = ("APPDATA", "DISPLAY", "WAYLAND_DISPLAY", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
            "http_proxy", "ALL_PROXY", "all_proxy")
TICK_MS = 1000 / os.sysconf("SC_CLK_TCK")


def wait_for(what, probe, timeout=60, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def read_line(fd, timeout):
    """Bytes up to and with the first newline, or what came within `timeout`
    seconds; one byte at a time, so that nothing after the line is taken."""
    deadline = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 1)
        if not chunk:
            break
        line += chunk
    return line


def write_state(home, state):
    """state.json with `state` in the data directory under `home`; its path."""
    data_dir = os.path.join(home, ".lumerand-desktop")
    os.makedirs(data_dir, exist_ok=True)
    path = os.path.join(data_dir, "state.json")
    with open(path, "w") as f:
        json.dump(state, f)
    return path


def stop_process(process):
    """SIGTERM, then SIGKILL if it is still there after 10 s."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def desktop_env(home, display, also_left_out=()):
    """Our environment for a windowed program: no proxy for the local sites, no
    accessibility bridge, its own home and runtime folder, no leak report."""
    env = {k: v for k, v in os.environ.items() if k not in LEFT_OUT + tuple(also_left_out)}
    env.update({"HOME": home, "ASAN_OPTIONS": APP_ASAN, "NO_AT_BRIDGE": "1",
                "NO_PROXY": "127.0.0.1", "XDG_RUNTIME_DIR": home})
    if display:
        env["DISPLAY"] = display
    return env


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = read_line(read_end, 30)
        if not number.strip():
            self.stop()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        stop_process(self.process)


class Program:
    """A program whose output goes to stdout.txt and stderr.txt in `folder`:
    files, not pipes, so that WebKit's chatter never fills a pipe and stalls it."""

    def __init__(self, command, env, folder):
        self.out_path = os.path.join(folder, "stdout.txt")
        self.err_path = os.path.join(folder, "stderr.txt")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.started = time.monotonic()
            self.process = subprocess.Popen(command, env=env, stdout=out, stderr=err)

    def output(self):
        """(standard output, standard error) so far, as bytes."""
        with open(self.out_path, "rb") as f:
            stdout = f.read()
        with open(self.err_path, "rb") as f:
            return stdout, f.read()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def proc_stat(pid):
    """(parent pid, start time, CPU ms in user and system mode) of a live process, or None."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[1]), int(fields[19]), (int(fields[11]) + int(fields[12])) * TICK_MS
    except (OSError, IndexError, ValueError):
        return None


def descendants(pid):
    """The process and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = proc_stat(int(entry))
            if stat:
                children.setdefault(stat[0], []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def memory_kib(pid):
    """(name, VmHWM, VmRSS) in KiB, or None once the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        return (status["Name"].strip(), int(status["VmHWM"].split()[0]),
                int(status["VmRSS"].split()[0]))
    except (OSError, KeyError, ValueError, IndexError):
        return None


def free_port():
    """A loopback port that nothing listened on a moment ago."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def exchange(port, data, shut=False, read_until_close=True):
    """Sends raw bytes on one connection, closing our side after them when
    `shut`; returns what came back until the peer closed, or its first read."""
    with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
        try:
            s.sendall(data)
            if shut:
                s.shutdown(socket.SHUT_WR)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if not read_until_close:
            return s.recv(65536)
        chunks = []
        while True:
            try:
                chunk = s.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            chunks.append(chunk)
        return b"".join(chunks)


@dataclasses.dataclass
class SeenRequest:
    method: str
    path: str
    version: str
    headers: list  # (lower-case name, value), sorted
    body: bytes
    raw: bytes = dataclasses.field(default=b"", compare=False)  # as it came, headers and body


class RecordingSite(http.server.ThreadingHTTPServer):
    """A site on 127.0.0.1 that keeps every request it saw; route(method, path)
    gives the answer's status, headers and body."""

    daemon_threads = True

    def __init__(self, route):
        self.route = route
        self.requests = []
        self.lock = threading.Lock()
        super().__init__(("127.0.0.1", 0), _RecordingHandler)
        self.origin = "http://127.0.0.1:%d" % self.server_address[1]
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def seen(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.shutdown()
        self.server_close()
        self.thread.join(timeout=10)


class _RecordingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        seen = SeenRequest(
            self.command, self.path, self.request_version,
            sorted((k.lower(), v) for k, v in self.headers.items()), body,
            self.requestline.encode("latin-1") + b"\r\n" + bytes(self.headers) + body)
        with self.server.lock:
            self.server.requests.append(seen)
        status, headers, reply = self.server.route(self.command, self.path)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = do_POST = do_PUT = do_DELETE = answer

    def log_message(self, *args):
        pass
