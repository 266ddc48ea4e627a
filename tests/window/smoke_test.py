"""Window smoke test: the real lumerand-desktop under its own Xvfb.

The window appears with its title, size, minimum size and icon; the page
reaches the native side (its start-up ping arrives at a local listener and
the command's outcome lands in state.json); a screenshot is kept; closing
the window as a window manager does ends the process with 0. Without a
display the program reports it and ends with 101.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import xlib  # noqa: E402

SOURCE = os.environ["LUMERAND_SOURCE_DIR"]
DESKTOP = os.environ["LUMERAND_DESKTOP"]
ARTIFACTS = os.environ["LUMERAND_ARTIFACTS"]
TITLE = "Lumerand Desktop — Orvelle"

# GTK and WebKit keep caches for the life of the process.
APP_ASAN = "detect_leaks=0"


def wait_for(what, probe, timeout=60, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(step)
    raise AssertionError("timed out waiting for " + what)


def app_env(home, display):
    env = {k: v for k, v in os.environ.items()
           if k not in ("APPDATA", "DISPLAY", "WAYLAND_DISPLAY", "HTTPS_PROXY", "https_proxy",
                        "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy")}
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
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self.stop()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class FirstConnection:
    """A TCP listener that notes when the first connection arrives, then hangs up."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(4)
        self.socket.settimeout(120)
        self.port = self.socket.getsockname()[1]
        self.arrived = None
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        try:
            conn, _ = self.socket.accept()
        except OSError:
            return
        self.arrived = time.monotonic()
        conn.close()

    def close(self):
        self.socket.close()


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def peak_memory_kib(pid):
    """VmHWM of the process and of each descendant (the WebKit helpers)."""
    peaks = {}
    for p in descendants(pid):
        try:
            with open("/proc/%d/status" % p) as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
            peaks["%s[%d]" % (status["Name"].strip(), p)] = int(status["VmHWM"].split()[0])
        except (OSError, KeyError):
            continue
    return peaks


class WindowSmoke(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="lumerand-window-")
        self.addCleanup(shutil.rmtree, self.home, True)

    def test_window_opens_talks_to_the_page_and_closes_with_0(self):
        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)
        listener = FirstConnection()
        self.addCleanup(listener.close)
        data_dir = os.path.join(self.home, ".lumerand-desktop")
        os.makedirs(data_dir)
        state_path = os.path.join(data_dir, "state.json")
        # A stored token makes the page ping the site right after its first load.
        with open(state_path, "w") as f:
            json.dump({"sync": {"base_url": "https://127.0.0.1:%d" % listener.port,
                                "token": "smoke-token"}}, f)

        # Files, not pipes: WebKit's chatter must never fill a pipe and stall the app.
        out_path = os.path.join(self.home, "stdout.txt")
        err_path = os.path.join(self.home, "stderr.txt")
        started = time.monotonic()
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            app = subprocess.Popen([DESKTOP], env=app_env(self.home, xvfb.display),
                                   stdout=out, stderr=err)

        def stop_app():
            if app.poll() is None:
                app.kill()
                app.wait()
        self.addCleanup(stop_app)

        display = xlib.Display(xvfb.display)
        self.addCleanup(display.close_display)
        window = wait_for("the window", lambda: display.find_window(TITLE))
        window_shown = time.monotonic()

        geometry = subprocess.run(["xwininfo", "-display", xvfb.display, "-id", str(window)],
                                  capture_output=True, text=True, check=True).stdout
        self.assertIn("Width: 1280\n", geometry)
        self.assertIn("Height: 860\n", geometry)
        hints = subprocess.run(["xprop", "-display", xvfb.display, "-id", str(window),
                                "WM_NORMAL_HINTS"], capture_output=True, text=True,
                               check=True).stdout
        self.assertIn("program specified minimum size: 960 by 680", hints)
        self.assertNotIn("maximum size", hints)
        self.assertEqual(display.cardinals(window, "_NET_WM_ICON"),
                         [16, 16] + [0xFFD4AF37] * 256)

        # The page's first load_workspace, then its ping through the real client.
        wait_for("the page's ping", lambda: listener.arrived, timeout=120)
        first_command = listener.arrived

        def ping_saved():
            with open(state_path) as f:
                sync = json.load(f)["sync"]
            return sync if sync.get("last_error") else None
        sync = wait_for("the ping's save", ping_saved)
        self.assertTrue(sync["last_error"].startswith("Réseau: "), sync["last_error"])
        self.assertEqual(sync["token"], "")

        os.makedirs(ARTIFACTS, exist_ok=True)
        time.sleep(1)  # let the redrawn page reach the screen before the picture
        shot = os.path.join(ARTIFACTS, "window.png")
        subprocess.run(["import", "-display", xvfb.display, "-window", str(window), shot],
                       check=True, capture_output=True)
        self.assertGreater(os.path.getsize(shot), 0)
        memory = peak_memory_kib(app.pid)

        display.close(window)
        code = app.wait(timeout=60)
        with open(err_path, encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        with open(out_path, encoding="utf-8", errors="replace") as f:
            stdout = f.read()
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("smoke-token", stderr + stdout)

        print("\nstart-up: window shown %.0f ms, first command answered before %.0f ms"
              % ((window_shown - started) * 1000, (first_command - started) * 1000))
        print("peak memory (VmHWM): " + ", ".join(
            "%s %d MiB" % (name, kib // 1024) for name, kib in sorted(memory.items()))
            + "; total %d MiB" % (sum(memory.values()) // 1024))

    def test_without_a_display_the_report_and_101(self):
        unused = Xvfb()
        free_display = unused.display
        unused.stop()
        cases = [
            (None, "Lumerand Desktop: cannot open display (DISPLAY is not set)\n"),
            (free_display, "Lumerand Desktop: cannot open display: %s\n" % free_display),
        ]
        for display, report in cases:
            with self.subTest(display=display):
                result = subprocess.run([DESKTOP], env=app_env(self.home, display),
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 101)
                self.assertEqual(result.stderr.decode(), report)
                self.assertEqual(result.stdout, b"")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".lumerand-desktop")))


if __name__ == "__main__":
    # The page's ping saves the token; that needs a secret service on a bus of our own.
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        os.execv(os.path.join(SOURCE, "scripts", "with-keyring"),
                 [os.path.join(SOURCE, "scripts", "with-keyring"), sys.executable] + sys.argv)
    unittest.main(verbosity=2)
