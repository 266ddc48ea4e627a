"""Starts lumerand-bridge in a fresh data directory and talks HTTP to it.

Bridge(binary) starts the process with --memory-secrets (or the given
arguments), HOME pointed at a new temporary folder and APPDATA unset, and
waits for its ready line. call() posts one invoke call; get() fetches a path.
stop() sends SIGTERM and returns the exit code.
"""

import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile

from harness import read_line

READY = re.compile(r"^bridge http://127\.0\.0\.1:(\d+)/ key=(\S+)\n$")


class Bridge:
    def __init__(self, binary, args=("--memory-secrets",), home=None, ready_timeout=60):
        self.home = home or tempfile.mkdtemp(prefix="lumerand-bridge-")
        self.own_home = home is None
        env = dict(os.environ)
        env.pop("APPDATA", None)
        env["HOME"] = self.home
        # Leak reports at exit would change the exit code the tests check.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        self.process = subprocess.Popen(
            [binary, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env
        )
        self.ready_line = read_line(self.process.stdout.fileno(), ready_timeout).decode(
            "utf-8", "replace")
        match = READY.match(self.ready_line)
        if not match:
            self.process.kill()
            self.process.wait()
            raise AssertionError("unexpected ready line: %r" % self.ready_line)
        self.port = int(match.group(1))
        self.key = match.group(2)
        self.origin = "http://127.0.0.1:%d" % self.port

    @property
    def data_dir(self):
        return os.path.join(self.home, ".lumerand-desktop")

    def connection(self):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)

    def request(self, method, path, body=None, headers=None):
        conn = self.connection()
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            conn.close()

    def get(self, path):
        return self.request("GET", path)

    def call(self, command, args=None, key=None, headers=None, raw=None):
        """Returns (status, decoded JSON answer)."""
        sent = {"X-Invoke-Key": self.key if key is None else key}
        if raw is None:
            sent["Content-Type"] = "application/json"
            body = json.dumps({} if args is None else args).encode("utf-8")
        else:
            sent["Content-Type"] = "application/octet-stream"
            body = raw
        if key == "":
            del sent["X-Invoke-Key"]
        sent.update(headers or {})
        status, _, answer = self.request("POST", "/ipc/" + command, body, sent)
        return status, json.loads(answer.decode("utf-8"))

    def stop(self, sig=signal.SIGTERM, timeout=30):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        self.rest_of_stdout = self.process.stdout.read()
        self.stderr = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return code
