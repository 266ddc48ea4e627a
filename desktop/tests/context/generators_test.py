#!/usr/bin/env python3
"""The build-time generators: access resolution and their refusal of bad inputs."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GEN_CONTEXT, PACK_ASSETS = sys.argv[1], sys.argv[2]
del sys.argv[1:3]

APP = {
    "product_name": "Demo App", "version": "1.2.3", "identifier": "org.example.demo",
    "description": "Demo", "frontend_dist": "../web", "bundle_icons": [],
    "windows": [{"label": "main", "title": "Demo", "width": 640, "height": 480}],
}
PERMISSIONS = {
    "core": {"commands": [], "default": ["core:app:default"]},
    "core:app": {"commands": ["name", "app_show"], "default": ["allow-name"]},
    "core:window": {"commands": ["set_title", "title"], "default": ["allow-title"]},
}


def capability(permissions, **extra):
    value = {"windows": ["main"], "webviews": [], "local": True, "permissions": permissions}
    value.update(extra)
    return value


class Generators(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def gen(self, cap, permissions=PERMISSIONS, app=APP):
        files = {"app.json": app, "cap.json": cap, "perm.json": permissions}
        for name, value in files.items():
            (self.root / name).write_text(json.dumps(value), encoding="utf-8")
        out = self.root / "out.cpp"
        run = subprocess.run([GEN_CONTEXT, str(out)] + [str(self.root / n) for n in files],
                             capture_output=True, text=True, timeout=30)
        return run, out.read_text(encoding="utf-8") if out.exists() else ""

    def grants(self, source):
        block = source.split("generated_grants()")[1]
        return [line.strip() for line in block.splitlines() if line.strip().startswith('{"')]

    def test_default_sets_resolve_through_core(self):
        run, source = self.gen(capability(["core:default"]))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.grants(source), ['{"plugin:app|name", "main", false},'])
        self.assertIn('"allow-app-show", "app_show", ""', source)
        self.assertIn('"deny-app-show", "", "app_show"', source)
        self.assertIn('return {"Demo App", "1.2.3", "Demo", "demo_app"};', source)

    def test_direct_permission_references_allow_and_deny(self):
        run, source = self.gen(capability(
            ["core:window:allow-set-title", "core:app:deny-app-show", "core:window:default"]))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.grants(source), [
            '{"plugin:window|set_title", "main", false},',
            '{"plugin:window|title", "main", false},',
            '{"plugin:app|app_show", "main", true},',
        ])

    def test_bad_inputs_fail_the_build(self):
        cases = {
            "unknown permission `allow-nope` in `core:app`": (
                capability(["core:default"]),
                {**PERMISSIONS, "core:app": {"commands": ["name"], "default": ["allow-nope"]}}),
            "unknown permission manifest in `core:nothing:default`": (
                capability(["core:nothing:default"]), PERMISSIONS),
            "core:app: command `name` listed twice": (
                capability(["core:default"]),
                {**PERMISSIONS, "core:app": {"commands": ["name", "name"], "default": []}}),
            "capability: only the local origin is supported": (
                capability(["core:default"], local=False), PERMISSIONS),
            "capability: exactly one window pattern is supported": (
                capability(["core:default"], windows=["main", "other"]), PERMISSIONS),
        }
        for message, (cap, permissions) in cases.items():
            with self.subTest(message):
                run, _ = self.gen(cap, permissions)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr, "lm_gen_context: " + message + "\n")

    def test_pack_assets_refuses_a_missing_file(self):
        out = self.root / "assets.cpp"
        run = subprocess.run([PACK_ASSETS, str(out), "/main.js",
                              "/main.js=" + str(self.root / "absent.js")],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn("cannot read", run.stderr)
        self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main()
