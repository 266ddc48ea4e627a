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
sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import xlib  # noqa: E402
from harness import (TITLE, Program, Xvfb, descendants, desktop_env, memory_kib,  # noqa: E402
                     wait_for, write_state)

SOURCE = os.environ["LUMERAND_SOURCE_DIR"]
DESKTOP = os.environ["LUMERAND_DESKTOP"]
ARTIFACTS = os.environ["LUMERAND_ARTIFACTS"]


def reserve_unserved_display(test):
    """A display number that no X server serves, kept from the Xvfbs that other
    tests start meanwhile by its lock file, which Xvfb respects."""
    for number in range(4000, 5000):
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        lock = "/tmp/.X%d-lock" % number
        try:
            fd = os.open(lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        test.addCleanup(os.remove, lock)
        return ":%d" % number
    raise AssertionError("no free display number")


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


def peak_memory_kib(pid):
    """VmHWM of the process and of each descendant (the WebKit helpers)."""
    peaks = {}
    for p in descendants(pid):
        memory = memory_kib(p)
        if memory:
            peaks["%s[%d]" % (memory[0], p)] = memory[1]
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
        # A stored token makes the page ping the site right after its first load.
        state_path = write_state(self.home, {"sync": {
            "base_url": "https://127.0.0.1:%d" % listener.port, "token": "smoke-token"}})

        app = Program([DESKTOP], desktop_env(self.home, xvfb.display), self.home)
        self.addCleanup(app.kill)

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
        memory = peak_memory_kib(app.process.pid)

        display.close(window)
        code = app.process.wait(timeout=60)
        stdout, stderr = (text.decode("utf-8", "replace") for text in app.output())
        self.assertEqual(code, 0, stderr)
        self.assertNotIn("smoke-token", stderr + stdout)

        print("\nstart-up: window shown %.0f ms, first command answered before %.0f ms"
              % ((window_shown - app.started) * 1000, (first_command - app.started) * 1000))
        print("peak memory (VmHWM): " + ", ".join(
            "%s %d MiB" % (name, kib // 1024) for name, kib in sorted(memory.items()))
            + "; total %d MiB" % (sum(memory.values()) // 1024))

    def test_without_a_display_the_report_and_101(self):
        free_display = reserve_unserved_display(self)
        cases = [
            (None, "Lumerand Desktop: cannot open display (DISPLAY is not set)\n"),
            (free_display, "Lumerand Desktop: cannot open display: %s\n" % free_display),
        ]
        for display, report in cases:
            with self.subTest(display=display):
                result = subprocess.run([DESKTOP], env=desktop_env(self.home, display),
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
