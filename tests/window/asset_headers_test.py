"""What the window's own page reads of the answers to its requests.

The probe runs the real window transport with the real context under an Xvfb
of its own; once the page has loaded, the page fetches each path and calls one
built-in command. Each embedded file comes with its content type and length,
and nothing else.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from smoke_test import Xvfb, app_env  # noqa: E402

PROBE = os.environ["LUMERAND_FETCH_PROBE"]
SOURCE = os.environ["LUMERAND_SOURCE_DIR"]


def source_size(name):
    return os.path.getsize(os.path.join(SOURCE, "src", name))


class AssetHeaders(unittest.TestCase):
    def test_each_file_comes_with_its_type_and_length_only(self):
        cases = [
            ("/", "index.html", "text/html"),
            ("/index", "index.html", "text/html"),
            ("/nope.png", "index.html", "text/html"),
            ("/styles.css", "styles.css", "text/css"),
            ("/main.js/", "main.js", "text/javascript"),
        ]
        home = tempfile.mkdtemp(prefix="lumerand-fetch-")
        self.addCleanup(shutil.rmtree, home, True)
        xvfb = Xvfb()
        self.addCleanup(xvfb.stop)
        # Files, not pipes: WebKit's chatter must never fill a pipe and stall the probe.
        out_path = os.path.join(home, "stdout.txt")
        err_path = os.path.join(home, "stderr.txt")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            code = subprocess.run([PROBE, json.dumps([path for path, _, _ in cases])],
                                  env=app_env(home, xvfb.display), stdout=out, stderr=err,
                                  timeout=240).returncode
        with open(err_path, encoding="utf-8", errors="replace") as f:
            stderr = f.read()
        self.assertEqual(code, 0, stderr[-4000:])
        with open(out_path, encoding="utf-8") as f:
            seen = json.loads(f.read())

        self.assertEqual(seen["invoke"], "Lumerand Desktop")
        self.assertEqual(len(seen["assets"]), len(cases))
        for (path, name, content_type), answer in zip(cases, seen["assets"]):
            with self.subTest(path=path):
                self.assertEqual(answer, {
                    "path": path, "status": 200, "length": source_size(name),
                    "headers": sorted([["content-length", str(source_size(name))],
                                       ["content-type", content_type]])})


if __name__ == "__main__":
    unittest.main(verbosity=2)
