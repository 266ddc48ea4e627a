"""What the window's own page reads of the answers to its requests.

The probe runs the real window transport with the real context under an Xvfb
of its own; once the page has loaded, the page fetches each path and calls one
built-in command. Each embedded file comes with its content type and length,
and nothing else.
"""

import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from harness import Program, Xvfb, desktop_env  # noqa: E402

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
        probe = Program([PROBE, json.dumps([path for path, _, _ in cases])],
                        desktop_env(home, xvfb.display), home)
        self.addCleanup(probe.kill)
        code = probe.process.wait(timeout=240)
        stdout, stderr = probe.output()
        self.assertEqual(code, 0, stderr.decode("utf-8", "replace")[-4000:])
        seen = json.loads(stdout)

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
