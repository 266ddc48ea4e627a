"""The site token stays where it belongs: one distinctive token is saved through
the bridge and used by every site command against a recording site on
127.0.0.1 that redirects to a second host; afterwards the token is found in no
file of the data directory, no receipt, no answer to the page, no output of
the bridge and no request that reached the second host, while the configured
site did receive it."""

import base64
import json
import os
import secrets
import shutil
import signal
import sys
import tempfile
import unittest
import urllib.parse

sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import Bridge  # noqa: E402
from harness import RecordingSite  # noqa: E402

BRIDGE = os.environ["LUMERAND_BRIDGE"]
PROXY_VARIABLES = ("HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "NO_PROXY", "REQUEST_METHOD")


def log_bytes(site):
    """Every request the site received, as it came."""
    return b"\n".join(request.raw for request in site.seen())


def forms(token):
    """The token as it would appear written plainly, percent-encoded, in Base64 or in JSON."""
    raw = token.encode()
    return [raw, urllib.parse.quote(token, safe="").encode(), base64.b64encode(raw),
            json.dumps(token).encode()]


class TokenStaysPut(unittest.TestCase):
    def setUp(self):
        self.token = "tok-audit-" + secrets.token_hex(16)
        # Fixed texts so that the answers hold no part of the token by chance.
        self.second = RecordingSite(lambda method, path: (200, [("Content-Type", "application/json")],
                                                     b'{"contract":"second","empty":true,'
                                                     b'"response":"vu"}'))

        def configured(method, path):
            # The configured site sends every call but the brief to the second host.
            if path.endswith("/cockpit"):
                return 200, [("Content-Type", "application/json")], b'{"summary":"ici"}'
            code = 307 if method == "POST" else 302
            return code, [("Location", self.second.origin + path)], b""

        self.site = RecordingSite(configured)
        for server in (self.site, self.second):
            self.addCleanup(server.stop)
        saved = {name: os.environ.pop(name, None) for name in PROXY_VARIABLES}
        saved.update({name.lower(): os.environ.pop(name.lower(), None) for name in PROXY_VARIABLES})
        # Our own home, so that it outlives the bridge for the scan.
        self.home = tempfile.mkdtemp(prefix="lumerand-token-audit-")
        self.addCleanup(shutil.rmtree, self.home, True)
        try:
            self.bridge = Bridge(BRIDGE, home=self.home)
        finally:
            for name, value in saved.items():
                if value is not None:
                    os.environ[name] = value
        self.addCleanup(self.stop_bridge)
        self.answers = []

    def stop_bridge(self):
        if self.bridge.process.poll() is None:
            self.bridge.stop()

    def call(self, command, args=None):
        status, answer = self.bridge.call(command, args)
        self.answers.append(json.dumps(answer, ensure_ascii=False).encode())
        return status, answer

    def assert_absent(self, where, data):
        for form in forms(self.token):
            self.assertNotIn(form, data, "the token appears in " + where)
        # Nor a long part of it (a cut or a mangled copy).
        self.assertNotIn(self.token[-20:].encode(), data, "part of the token appears in " + where)

    def test_the_token_reaches_the_configured_site_only(self):
        status, view = self.call("save_sync", {"baseUrl": self.site.origin + "/",
                                               "token": "  " + self.token + "\t"})
        self.assertEqual(status, 200)
        self.assertTrue(view["sync"]["token_present"])
        bien = {"id": "", "nom": "Maison du Port", "type_bien": "maison", "adresse": "",
                "ville": "Brest", "code_postal": "29200", "surface": 80.0, "prix_achat": 0.0,
                "credit_mensualite": 0.0, "notes": ""}
        status, view = self.call("save_bien", {"payload": bien})
        bien_id = view["biens"][0]["id"]
        status, view = self.call("save_locataire", {"payload": {
            "id": "", "bien_id": bien_id, "nom": "Yann", "email": "", "loyer": 900.0,
            "charges": 0.0, "actif": True}})
        locataire_id = view["locataires"][0]["id"]
        status, view = self.call("save_paiement", {"payload": {
            "id": "", "bien_id": bien_id, "locataire_id": locataire_id, "mois": 3,
            "annee": 2026, "montant": 900.0, "statut": ""}})
        self.assertEqual(status, 200)
        status, receipt = self.call("export_quittance", {"paiementId": view["paiements"][0]["id"]})
        self.assertEqual(status, 200)
        self.assertTrue(os.path.isfile(receipt))

        for command, args in [("ping_site", None), ("push_snapshot", None), ("pull_snapshot", None),
                              ("ask_orvelle", {"message": "Combien ?"}), ("fetch_brief", None),
                              ("load_workspace", None)]:
            with self.subTest(command):
                status, answer = self.call(command, args)
                self.assertEqual(status, 200, answer)

        self.assertEqual(self.bridge.stop(signal.SIGTERM), 0, self.bridge.stderr)

        # The audit is live: the token went out, trimmed, to the configured site.
        site_log = log_bytes(self.site)
        self.assertIn(b"\nauthorization: bearer " + self.token.encode() + b"\n", site_log.lower())
        self.assertIn(b"\nx-lumera-desktop-token: " + self.token.encode() + b"\n", site_log.lower())
        self.assertEqual(site_log.count(self.token.encode()), 2 * 5)
        self.assertEqual(len(self.second.seen()), 4)

        self.assert_absent("the second host's requests", log_bytes(self.second))
        self.assert_absent("the bridge's standard output", self.bridge.ready_line.encode()
                           + self.bridge.rest_of_stdout)
        self.assert_absent("the bridge's standard error", self.bridge.stderr)
        for i, answer in enumerate(self.answers):
            self.assert_absent("answer %d to the page" % i, answer)
        files = []
        for folder, _, names in os.walk(self.home):
            for name in names:
                path = os.path.join(folder, name)
                files.append(os.path.relpath(path, self.home))
                with open(path, "rb") as f:
                    self.assert_absent(path, f.read())
        self.assertIn(os.path.join(".lumerand-desktop", "state.json"), files)
        self.assertIn(os.path.relpath(receipt, self.home), files)


if __name__ == "__main__":
    unittest.main(verbosity=2)
