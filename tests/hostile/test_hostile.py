"""Hostile callers of the loopback bridge: each is answered with its text or
refused, the bridge keeps serving, and the state file keeps its bytes."""

import json
import os
import random
import socket
import sys
import unittest

sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import Bridge  # noqa: E402
from harness import exchange  # noqa: E402

BRIDGE = os.environ["LUMERAND_BRIDGE"]
KEY_REFUSED = "Clé d'appel invalide"
NO_PAYLOAD = ("invalid args `payload` for command `save_bien`: "
              "command save_bien missing required key payload")
MIB = 1 << 20
BIEN = {"id": "", "nom": "Appartement Hostile", "type_bien": "appartement", "adresse": "",
        "ville": "Nantes", "code_postal": "44000", "surface": 30.0, "prix_achat": 0.0,
        "credit_mensualite": 0.0, "notes": ""}
SAVE = json.dumps({"payload": BIEN}).encode()


def acl(name):
    return "Command %s not allowed by ACL" % name


def not_found(name):
    return "Command %s not found" % name


class HostileCallers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bridge = Bridge(BRIDGE)
        status, _ = cls.bridge.call("save_bien", {"payload": BIEN})
        assert status == 200, status
        cls.state_path = os.path.join(cls.bridge.data_dir, "state.json")
        with open(cls.state_path, "rb") as f:
            cls.state_bytes = f.read()
        cls.entries = sorted(os.listdir(cls.bridge.data_dir))

    @classmethod
    def tearDownClass(cls):
        code = cls.bridge.stop()
        assert code == 0, (code, cls.bridge.stderr)

    def assert_unharmed(self):
        self.assertIsNone(self.bridge.process.poll(), "the bridge died")
        status, view = self.bridge.call("load_workspace")
        self.assertEqual(status, 200)
        self.assertEqual([b["nom"] for b in view["biens"]], [BIEN["nom"]])
        with open(self.state_path, "rb") as f:
            self.assertEqual(f.read(), self.state_bytes)
        self.assertEqual(sorted(os.listdir(self.bridge.data_dir)), self.entries)

    def post(self, command, body, content_type="application/json", key=None, headers=None):
        sent = {"Content-Type": content_type}
        if key is None:
            sent["X-Invoke-Key"] = self.bridge.key
        elif key is not False:
            sent["X-Invoke-Key"] = key
        sent.update(headers or {})
        status, _, answer = self.bridge.request("POST", "/ipc/" + command, body, sent)
        return status, json.loads(answer.decode("utf-8"))

    def run_table(self, cases):
        for name, command, body, options, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.post(command, body, **options), expected)
                self.assert_unharmed()

    def test_keys_origins_and_labels(self):
        own = self.bridge.origin
        other_key = "%032x" % (int(self.bridge.key, 16) ^ 1)
        self.run_table([
            ("no key", "save_bien", SAVE, {"key": False}, (403, KEY_REFUSED)),
            ("empty key", "save_bien", SAVE, {"key": ""}, (403, KEY_REFUSED)),
            ("other key", "save_bien", SAVE, {"key": other_key}, (403, KEY_REFUSED)),
            ("key in upper case", "save_bien", SAVE, {"key": self.bridge.key.upper()},
             (403, KEY_REFUSED)),
            ("key twice over", "save_bien", SAVE, {"key": self.bridge.key * 2},
             (403, KEY_REFUSED)),
            ("remote origin", "save_bien", SAVE, {"headers": {"Origin": "https://evil.example"}},
             (400, acl("save_bien"))),
            ("own origin with a path", "save_bien", SAVE, {"headers": {"Origin": own + "/"}},
             (400, acl("save_bien"))),
            ("own host on another port", "save_bien", SAVE,
             {"headers": {"Origin": "http://127.0.0.1:%d" % (self.bridge.port ^ 1)}},
             (400, acl("save_bien"))),
            ("opaque origin", "delete_bien", b'{"id":""}', {"headers": {"Origin": "null"}},
             (400, acl("delete_bien"))),
            ("remote origin, built-in", "plugin%3Awindow%7Ctitle", b"{}",
             {"headers": {"Origin": "https://evil.example"}},
             (400, acl("plugin:window|title"))),
            ("other window, built-in", "plugin%3Aapp%7Cname", b"{}",
             {"headers": {"X-Window-Label": "intruder"}}, (400, acl("plugin:app|name"))),
            ("no label at all, built-in", "plugin%3Aapp%7Cname", b"{}",
             {"headers": {"X-Window-Label": ""}}, (400, acl("plugin:app|name"))),
        ])

    def test_arguments_that_are_no_object(self):
        self.run_table([
            ("array", "save_bien", b"[]", {}, (400, NO_PAYLOAD)),
            ("array holding the arguments", "save_bien", b"[" + SAVE + b"]", {},
             (400, NO_PAYLOAD)),
            ("string", "save_bien", b'"payload"', {}, (400, NO_PAYLOAD)),
            ("number", "save_bien", b"42", {}, (400, NO_PAYLOAD)),
            ("null", "save_bien", b"null", {}, (400, NO_PAYLOAD)),
            ("raw bytes", "save_bien", bytes(range(256)), {"content_type": "application/octet-stream"},
             (400, "invalid args `payload` for command `save_bien`: command save_bien expected a "
                   "value for key payload but the IPC call used a bytes payload")),
            ("raw JSON bytes without the JSON type", "save_bien", SAVE, {"content_type": "text/plain"},
             (400, "invalid args `payload` for command `save_bien`: command save_bien expected a "
                   "value for key payload but the IPC call used a bytes payload")),
            ("no body", "save_bien", b"", {},
             (400, "EOF while parsing a value at line 1 column 0")),
        ])

    def test_deep_nesting_and_invalid_text(self):
        self.run_table([
            ("10,000 nested arrays", "save_bien", b"[" * 10000 + b"]" * 10000, {},
             (400, "recursion limit exceeded at line 1 column 129")),
            ("10,000 nested arrays as the payload", "save_bien",
             b'{"payload":' + b"[" * 10000 + b"]" * 10000 + b"}", {},
             (400, "recursion limit exceeded at line 1 column 139")),
            ("10,000 nested objects", "save_bien", b'{"a":' * 10000 + b"1" + b"}" * 10000, {},
             (400, "recursion limit exceeded at line 1 column 641")),
            ("10,000 unclosed arrays", "load_workspace", b"[" * 10000, {},
             (400, "recursion limit exceeded at line 1 column 129")),
            ("invalid UTF-8 in a name", "save_bien", b'{"payload":{"id":"","nom":"\xff"}}', {},
             (400, "invalid unicode code point at line 1 column 28")),
            ("an encoded surrogate", "save_bien", b'{"payload":{"id":"","nom":"\xed\xa0\x80"}}', {},
             (400, "invalid unicode code point at line 1 column 28")),
            ("a lone trailing surrogate escape", "save_bien",
             b'{"payload":{"id":"","nom":"\\udc00"}}', {}, (400, "lone leading surrogate in hex escape at line 1 column 33")),
        ])

    def test_command_names(self):
        self.run_table([
            ("slash inside", "a/b", b"{}", {}, (400, not_found("a/b"))),
            ("encoded slash after a real name", "save_bien%2F", SAVE, {},
             (400, not_found("save_bien/"))),
            ("dot segments", "../save_bien", SAVE, {}, (400, not_found("../save_bien"))),
            ("NUL after a real name", "save_bien%00", SAVE, {},
             (400, not_found("save_bien\x00"))),
            ("NUL before a real name", "%00load_workspace", b"{}", {},
             (400, not_found("\x00load_workspace"))),
            ("invalid UTF-8", "save_bien%FF", SAVE, {}, (400, not_found("save_bien\ufffd"))),
            ("case", "Save_Bien", SAVE, {}, (400, not_found("Save_Bien"))),
            ("query after the name", "load_workspace%3Fx", b"{}", {},
             (400, not_found("load_workspace?x"))),
            ("empty name", "", b"{}", {}, (400, not_found(""))),
            ("built-in group without a command", "plugin%3Awindow", b"{}", {},
             (400, acl("plugin:window"))),
            ("built-in of no group", "plugin%3Anone%7Cx", b"{}", {}, (400, acl("plugin:none|x"))),
        ])

    def test_a_64_mib_body(self):
        filler = b'{"x":"' + b"a" * (64 * MIB - 8) + b'"}'
        self.assertEqual(len(filler), 64 * MIB)
        self.assertEqual(self.post("save_bien", filler), (400, NO_PAYLOAD))
        self.assert_unharmed()

        head = ("POST /ipc/save_bien HTTP/1.1\r\nX-Invoke-Key: %s\r\nContent-Type: application/json"
                "\r\nContent-Length: %d\r\n\r\n" % (self.bridge.key, 64 * MIB + 1)).encode()
        answer = exchange(self.bridge.port, head + SAVE, shut=False)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413 Payload Too Large\r\n"), answer[:80])
        self.assertTrue(answer.endswith(b"\r\n\r\nPayload Too Large"), answer[-80:])
        self.assert_unharmed()

    def test_raw_bytes_on_the_socket(self):
        rng = random.Random(20260316)
        for round_number in range(20):
            with self.subTest(round=round_number):
                noise = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4096)))
                answer = exchange(self.bridge.port, noise + b"\r\n\r\n", shut=True)
                # Either a refusal with a status line, or nothing framed at all.
                self.assertTrue(answer == b"" or answer.startswith(b"HTTP/1.1 4")
                                or answer.startswith(b"HTTP/1.1 5"), answer[:80])
                self.assert_unharmed()
        for name, data, start in [
            ("bare CR in a header", b"POST /ipc/save_bien HTTP/1.1\r\nX-Invoke-Key: %s\rX: y\r\n"
             b"Content-Length: 0\r\n\r\n" % self.bridge.key.encode(), b"HTTP/1.1 400 Bad Request"),
            # Refused as a malformed line or as a name that is no command.
            ("NUL in the request line", b"POST /ipc/save_bien\x00 HTTP/1.1\r\nX-Invoke-Key: %s"
             b"\r\n\r\n" % self.bridge.key.encode(), b"HTTP/1.1 400 Bad Request"),
            ("TLS hello", bytes.fromhex("160301020001000200030300") + b"\r\n\r\n",
             b"HTTP/1.1 400 Bad Request"),
        ]:
            with self.subTest(name):
                answer = exchange(self.bridge.port, data, shut=True)
                self.assertTrue(answer.startswith(start), answer[:80])
                self.assert_unharmed()

    def test_slow_callers_do_not_hold_up_the_others(self):
        idle = []
        try:
            for i in range(10):
                s = socket.create_connection(("127.0.0.1", self.bridge.port), timeout=30)
                s.sendall(b"POST /ipc/save_bien HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{" if i % 2
                          else b"GET / HTT")
                idle.append(s)
            self.assert_unharmed()
        finally:
            for s in idle:
                s.close()
        self.assert_unharmed()


if __name__ == "__main__":
    unittest.main(verbosity=2)
