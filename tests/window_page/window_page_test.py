"""The real window runs the real page against a site on 127.0.0.1.

A state file from an older version holds the site token in clear. The
application starts under an Xvfb of its own, in the keyring session of the
test run; its page loads the workspace, sees the token and pings the site,
which records the request. The request carries the token in its two headers
and nothing else is sent; the ping's outcome is saved with the token moved
into the keyring and written "" in state.json; the token shows up in no file
under the application's home and in none of its output. A screenshot of the
window is kept, and closing the window as a window manager does ends the
process with 0.

Without a session bus there is no keyring to talk to: the test reports a skip
(exit code 77) rather than passing.
"""

import datetime
import json
import os
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import xlib  # noqa: E402
from harness import (APP_ASAN, TITLE, Program, RecordingSite, SeenRequest, Xvfb,  # noqa: E402
                     desktop_env, wait_for, write_state)

DESKTOP = os.environ["LUMERAND_DESKTOP"]
ARTIFACTS = os.environ["LUMERAND_ARTIFACTS"]
SCHEMA = "fr.lumerand.desktop"  # the app identifier in desktop/app.json
SKIP = 77
PING_REPLY = b'{"contract":"test-contract","ok":true}'
STAMP = re.compile(r"\A\d{4}-\d{2}-\d{2} \d{2}:\d{2} UTC\Z")


def site_answer(method, path):
    """The ping is answered, everything else refused."""
    if method == "GET" and path == "/api/desktop/immo/ping":
        return 200, [("Content-Type", "application/json")], PING_REPLY
    return 404, [("Content-Type", "application/json")], b'{"error":"not here"}'


def keyring_token():
    """The token held in the keyring under the application's entry, or None."""
    result = subprocess.run(
        ["secret-tool", "lookup", "xdg:schema", SCHEMA, "key", "site-token"],
        capture_output=True, timeout=30)
    return result.stdout.decode() if result.returncode == 0 else None


def files_holding(root, needle):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    if needle in f.read():
                        found.append(path)
            except OSError:
                continue
    return found


class WindowRunsThePage(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="lumerand-window-page-")
        self.addCleanup(shutil.rmtree, self.home, True)
        # The app's output lives outside its home, so that the scan of the home sees only its files.
        self.logs = tempfile.mkdtemp(prefix="lumerand-window-page-logs-")
        self.addCleanup(shutil.rmtree, self.logs, True)

    def test_the_page_pings_the_site_and_the_token_moves_into_the_keyring(self):
        self.assertIsNotNone(shutil.which("secret-tool"), "secret-tool (libsecret-tools) is missing")
        token = "tok-window-" + secrets.token_hex(16)
        site = RecordingSite(site_answer)
        self.addCleanup(site.stop)
        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)

        state_path = write_state(self.home, {"sync": {"base_url": site.origin, "token": token}})

        env = desktop_env(self.home, xvfb.display)
        self.assertEqual(env["ASAN_OPTIONS"], APP_ASAN)
        before = datetime.datetime.now(datetime.timezone.utc)
        app = Program([DESKTOP], env, self.logs)
        self.addCleanup(app.kill)

        def running(probe):
            # A crashed app fails at once, with what it said.
            def check():
                if app.process.poll() is not None:
                    raise AssertionError("the app ended with %d: %s" % (
                        app.process.returncode,
                        app.output()[1].decode("utf-8", "replace")[-4000:]))
                return probe()
            return check

        display = xlib.Display(xvfb.display)
        self.addCleanup(display.close_display)
        window = wait_for("the window", running(lambda: display.find_window(TITLE)))

        wait_for("the page's ping at the site", running(site.seen), timeout=60)
        pinged = time.monotonic()

        def ping_saved():
            try:
                with open(state_path, encoding="utf-8") as f:
                    text = f.read()
                return text if json.loads(text)["sync"].get("last_ping") else None
            except (OSError, ValueError, KeyError):
                return None
        state_text = wait_for("last_ping in state.json", running(ping_saved), timeout=60)
        after = datetime.datetime.now(datetime.timezone.utc)

        # The one request of the start-up, exactly as the site client sends it.
        request = site.seen()[0]
        self.assertEqual(request, SeenRequest(
            method="GET", path="/api/desktop/immo/ping", version="HTTP/1.1",
            headers=sorted([
                ("accept", "*/*"),
                ("authorization", "Bearer " + token),
                ("host", site.origin[len("http://"):]),
                ("user-agent", "LumerandDesktop/0.1"),
                ("x-lumera-desktop-token", token),
            ]),
            body=b""))

        # The whole file: the ping's stamp, no error, the token written empty.
        stamp = json.loads(state_text)["sync"]["last_ping"]
        self.assertRegex(stamp, STAMP)
        stamped = datetime.datetime.strptime(stamp, "%Y-%m-%d %H:%M UTC").replace(
            tzinfo=datetime.timezone.utc)
        self.assertLessEqual(before.replace(second=0, microsecond=0), stamped)
        self.assertLessEqual(stamped, after)
        self.assertEqual(state_text, (
            '{\n'
            '  "sync": {\n'
            '    "base_url": "%s",\n'
            '    "token": "",\n'
            '    "last_ping": "%s",\n'
            '    "last_error": "",\n'
            '    "last_sync": ""\n'
            '  },\n'
            '  "biens": [],\n'
            '  "locataires": [],\n'
            '  "paiements": [],\n'
            '  "charges": [],\n'
            '  "chat": []\n'
            '}') % (site.origin, stamp))
        self.assertEqual(keyring_token(), token)

        # Let the reload after the ping reach the screen before the picture.
        time.sleep(1.5)
        os.makedirs(ARTIFACTS, exist_ok=True)
        shot = os.path.join(ARTIFACTS, "window-page.png")
        subprocess.run(["import", "-display", xvfb.display, "-window", str(window), shot],
                       check=True, capture_output=True, timeout=60)
        # A rendered dark page: mostly dark, with text and panels drawn on it (a blank
        # white or single-colour view fails here; the picture itself is for a person).
        mean, colours = subprocess.run(
            ["convert", shot, "-format", "%[fx:mean] %k", "info:"],
            check=True, capture_output=True, text=True, timeout=60).stdout.split()
        self.assertLess(float(mean), 0.35, "the window is not the dark page")
        self.assertGreater(int(colours), 64, "the window looks blank")

        display.close(window)
        code = app.process.wait(timeout=60)
        stdout, stderr = app.output()
        self.assertEqual(code, 0, stderr.decode("utf-8", "replace")[-4000:])

        # The start-up pings once; the reload after it asks nothing of the site.
        self.assertEqual(len(site.seen()), 1, site.seen())
        raw = token.encode()
        self.assertNotIn(raw, stdout)
        self.assertNotIn(raw, stderr)
        self.assertEqual(files_holding(self.home, raw), [])
        self.assertEqual(keyring_token(), token)
        print("\nwindow-page: ping at the site %.1f s after start, whole run %.1f s"
              % (pinged - app.started, time.monotonic() - app.started))


if __name__ == "__main__":
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("skipped: no session bus, so no keyring to keep the token "
              "(run it through scripts/with-keyring)")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
