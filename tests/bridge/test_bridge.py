"""The loopback bridge's protocol, against the real executable and real commands."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import Bridge  # noqa: E402
from harness import exchange, free_port  # noqa: E402

BRIDGE = os.environ["LUMERAND_BRIDGE"]
SOURCE = os.environ["LUMERAND_SOURCE_DIR"]
KEY_REFUSED = "Clé d'appel invalide"


def source_bytes(name):
    with open(os.path.join(SOURCE, "src", name), "rb") as f:
        return f.read()


class SharedBridge(unittest.TestCase):
    """One bridge for read-only checks."""

    @classmethod
    def setUpClass(cls):
        cls.bridge = Bridge(BRIDGE)

    @classmethod
    def tearDownClass(cls):
        cls.bridge.stop()


def head(status_line, content_type, length, connection="close"):
    return ("HTTP/1.1 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: %s\r\n\r\n"
            % (status_line, content_type, length, connection)).encode()


class ServesTheEmbeddedFiles(SharedBridge):
    def test_each_file_comes_with_its_type_and_length_only(self):
        # HTML is known by its bytes whatever the path; a style sheet or a
        # script reads as plain text, so its path's extension decides.
        cases = [
            ("/", "index.html", "text/html"),
            ("/index.html", "index.html", "text/html"),
            ("/index", "index.html", "text/html"),
            ("/nope", "index.html", "text/html"),
            ("/nope.png", "index.html", "text/html"),
            ("/nowhere/page", "index.html", "text/html"),
            ("/main.js", "main.js", "text/javascript"),
            ("/main.js/", "main.js", "text/javascript"),
            ("/styles.css", "styles.css", "text/css"),
            ("/styles%2Ecss", "styles.css", "text/css"),
        ]
        for path, name, content_type in cases:
            with self.subTest(path=path):
                body = source_bytes(name)
                answer = exchange(
                    self.bridge.port,
                    b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path.encode())
                self.assertEqual(answer, head("200 OK", content_type, len(body)) + body)

    def test_a_kept_connection_is_framed_the_same(self):
        body = source_bytes("styles.css")
        answer = exchange(self.bridge.port, b"HEAD /styles.css HTTP/1.1\r\nHost: x\r\n\r\n",
                          read_until_close=False)
        self.assertEqual(answer, head("200 OK", "text/css", len(body), "keep-alive"))

    def test_an_invoke_answer_has_the_same_head(self):
        body = b'{}'
        request = (b"POST /ipc/nope HTTP/1.1\r\nHost: x\r\nX-Invoke-Key: %s\r\n"
                   b"Content-Type: application/json\r\nContent-Length: %d\r\n"
                   b"Connection: close\r\n\r\n" % (self.bridge.key.encode(), len(body)) + body)
        text = b'"Command nope not found"'
        self.assertEqual(exchange(self.bridge.port, request),
                         head("400 Bad Request", "application/json; charset=utf-8", len(text))
                         + text)

    def test_api_script_defines_the_global_with_this_run_key(self):
        status, headers, body = self.bridge.get("/__shell/api.js")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "text/javascript")
        text = body.decode("utf-8")
        self.assertIn('"%s"' % self.bridge.key, text)
        self.assertIn('"%s/ipc/"' % self.bridge.origin, text)
        self.assertIn("__LUMERAND__", text)


class PageSideApi(SharedBridge):
    """The served script run in node: invoke resolves with the result, rejects with the text."""

    def run_script(self, calls):
        _, _, api = self.bridge.get("/__shell/api.js")
        program = (
            "globalThis.window = globalThis;\n"
            + api.decode("utf-8")
            + "\nconst calls = "
            + json.dumps(calls)
            + ";\n"
            + """(async () => {
  const out = [];
  for (const [cmd, args] of calls) {
    try { out.push({ok: await window.__LUMERAND__.core.invoke(cmd, args)}); }
    catch (e) { out.push({err: e, type: typeof e}); }
  }
  console.log(JSON.stringify(out));
})();"""
        )
        result = subprocess.run(
            ["node", "-"], input=program.encode("utf-8"), capture_output=True, timeout=60
        )
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        return json.loads(result.stdout)

    def test_invoke_through_the_served_script(self):
        out = self.run_script(
            [["load_workspace", None], ["no_such_command", {}], ["delete_bien", {}]]
        )
        self.assertEqual(out[0]["ok"]["data_dir"], self.bridge.data_dir)
        self.assertEqual(
            out[1:],
            [
                {"err": "Command no_such_command not found", "type": "string"},
                {
                    "err": "invalid args `id` for command `delete_bien`: "
                    "command delete_bien missing required key id",
                    "type": "string",
                },
            ],
        )


class InvokeAnswers(unittest.TestCase):
    """Each test gets its own data directory."""

    def setUp(self):
        self.bridge = Bridge(BRIDGE)
        self.addCleanup(self.bridge.stop)

    def state_file(self):
        return os.path.join(self.bridge.data_dir, "state.json")

    def test_load_workspace_answers_the_view_of_the_default_workspace(self):
        status, view = self.bridge.call("load_workspace")
        self.assertEqual(status, 200)
        self.assertEqual(view["data_dir"], self.bridge.data_dir)
        self.assertEqual(view["biens"], [])
        self.assertEqual(view["sync"]["base_url"], "https://www.lumerand.fr")
        self.assertFalse(view["sync"]["token_present"])
        self.assertFalse(os.path.exists(self.bridge.data_dir))

    def test_a_saved_bien_comes_back_in_the_next_load(self):
        bien = {
            "id": "",
            "nom": "Studio Gambetta",
            "type_bien": "Studio",
            "adresse": "3 rue Gambetta",
            "ville": "Lyon",
            "code_postal": "69003",
            "surface": 21.5,
            "prix_achat": 98000.0,
            "credit_mensualite": 420.0,
            "notes": "",
        }
        status, view = self.bridge.call("save_bien", {"payload": bien})
        self.assertEqual(status, 200)
        self.assertEqual([b["nom"] for b in view["biens"]], ["Studio Gambetta"])
        self.assertTrue(os.path.exists(self.state_file()))
        status, again = self.bridge.call("load_workspace")
        self.assertEqual((status, again["biens"]), (200, view["biens"]))

    def test_rejections_are_400_with_the_text_as_a_json_string(self):
        blank = {"id": "", "nom": "  ", "type_bien": "", "adresse": "", "ville": "",
                 "code_postal": "", "surface": 0, "prix_achat": 0,
                 "credit_mensualite": 0, "notes": ""}
        cases = [
            ("blank name", "save_bien", {"payload": blank}, "Nom du bien requis"),
            ("unknown command", "nope", {}, "Command nope not found"),
            ("missing argument", "save_bien", {},
             "invalid args `payload` for command `save_bien`: "
             "command save_bien missing required key payload"),
        ]
        for name, command, args, text in cases:
            with self.subTest(name):
                self.assertEqual(self.bridge.call(command, args), (400, text))
        self.assertFalse(os.path.exists(self.state_file()))

    def test_bytes_payload_reaches_the_command_as_bytes(self):
        args = json.dumps({"payload": {"nom": "x"}}).encode("utf-8")
        self.assertEqual(
            self.bridge.call("save_bien", raw=args),
            (400, "invalid args `payload` for command `save_bien`: command save_bien "
                  "expected a value for key payload but the IPC call used a bytes payload"),
        )

    def test_a_body_that_is_not_json_is_refused_with_the_reader_text(self):
        status, _, body = self.bridge.request(
            "POST", "/ipc/load_workspace", b'{"a":',
            {"X-Invoke-Key": self.bridge.key, "Content-Type": "application/json; charset=utf-8"},
        )
        self.assertEqual((status, json.loads(body)), (400, "EOF while parsing a value at line 1 column 5"))

    def test_missing_or_wrong_key_is_403_and_changes_nothing(self):
        bien = {"id": "", "nom": "Loft", "type_bien": "", "adresse": "", "ville": "",
                "code_postal": "", "surface": 0, "prix_achat": 0,
                "credit_mensualite": 0, "notes": ""}
        for name, key in [("missing", ""), ("wrong", "0" * 32), ("prefix", self.bridge.key[:-1])]:
            with self.subTest(name):
                self.assertEqual(self.bridge.call("save_bien", {"payload": bien}, key=key),
                                 (403, KEY_REFUSED))
        self.assertFalse(os.path.exists(self.state_file()))


class StartUp(unittest.TestCase):
    def test_the_state_file_of_a_previous_run_is_loaded_and_left_alone(self):
        home = tempfile.mkdtemp(prefix="lumerand-bridge-")
        self.addCleanup(shutil.rmtree, home, True)
        data_dir = os.path.join(home, ".lumerand-desktop")
        os.makedirs(data_dir)
        bien = {"id": "b-1", "nom": "T2 Croix-Rousse", "type_bien": "T2", "adresse": "",
                "ville": "Lyon", "code_postal": "69004", "surface": 41.0, "prix_achat": 0.0,
                "credit_mensualite": 0.0, "notes": ""}
        state = {"sync": {"base_url": "https://example.test", "token": "", "last_ping": "",
                          "last_error": "", "last_sync": ""},
                 "biens": [bien], "locataires": [], "paiements": [], "charges": [], "chat": []}
        # One document followed by blank lines still loads.
        text = json.dumps(state, indent=2).encode() + b"\n\n  \n"
        path = os.path.join(data_dir, "state.json")
        with open(path, "wb") as f:
            f.write(text)
        bridge = Bridge(BRIDGE, home=home)
        try:
            status, view = bridge.call("load_workspace")
            self.assertEqual(status, 200)
            self.assertEqual([(b["id"], b["nom"]) for b in view["biens"]],
                             [("b-1", "T2 Croix-Rousse")])
            self.assertEqual(view["sync"]["base_url"], "https://example.test")
        finally:
            self.assertEqual(bridge.stop(), 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), text)
        self.assertEqual(sorted(os.listdir(data_dir)), ["state.json"])


class OriginsLabelsAndBuiltins(SharedBridge):
    def test_origins(self):
        cases = [
            ("own origin", self.bridge.origin, 200, None),
            ("other port", "http://127.0.0.1:1", 400, "Command load_workspace not allowed by ACL"),
            ("remote site", "https://evil.example", 400, "Command load_workspace not allowed by ACL"),
            ("opaque", "null", 400, "Command load_workspace not allowed by ACL"),
        ]
        for name, origin, status, text in cases:
            with self.subTest(name):
                got_status, answer = self.bridge.call("load_workspace", headers={"Origin": origin})
                self.assertEqual(got_status, status)
                if text is not None:
                    self.assertEqual(answer, text)

    def test_percent_decoded_builtin_names_and_window_labels(self):
        # An allowed built-in is answered by its group (a value or "not found"),
        # never with the ACL refusal; the label only matters for built-ins.
        status, answer = self.bridge.call("plugin%3Awindow%7Ctitle")
        self.assertNotEqual(answer, "Command plugin:window|title not allowed by ACL")
        self.assertEqual(
            self.bridge.call("plugin%3Awindow%7Ctitle", headers={"X-Window-Label": "other"}),
            (400, "Command plugin:window|title not allowed by ACL"),
        )
        self.assertEqual(
            self.bridge.call("plugin%3Awindow%7Cset_title"),
            (400, "Command plugin:window|set_title not allowed by ACL"),
        )
        self.assertEqual(
            self.bridge.call("plugin%3Aapp%7Cname"), (200, "Lumerand Desktop")
        )
        status, view = self.bridge.call("load_workspace", headers={"X-Window-Label": "other"})
        self.assertEqual(status, 200)
        self.assertEqual(self.bridge.call("load%5Fworkspace")[0], 200)


class HttpFraming(SharedBridge):
    def ipc_request(self, command, body, extra=""):
        return (
            "POST /ipc/%s HTTP/1.1\r\nHost: x\r\nX-Invoke-Key: %s\r\n"
            "Content-Type: application/json\r\nContent-Length: %d\r\n%s\r\n"
            % (command, self.bridge.key, len(body), extra)
        ).encode() + body

    def test_keep_alive_and_pipelined_requests_are_answered_in_order(self):
        data = (
            self.ipc_request("nope_one", b"{}")
            + self.ipc_request("nope_two", b"{}")
            + self.ipc_request("nope_three", b"{}", "Connection: close\r\n")
        )
        answer = exchange(self.bridge.port, data)
        self.assertEqual(answer.count(b"HTTP/1.1 400 Bad Request\r\n"), 3)
        one = answer.index(b'"Command nope_one not found"')
        two = answer.index(b'"Command nope_two not found"')
        three = answer.index(b'"Command nope_three not found"')
        self.assertLess(one, two)
        self.assertLess(two, three)
        self.assertIn(b"Connection: close\r\n", answer)

    def test_body_split_across_writes(self):
        body = json.dumps({"payload": {}}).encode()
        head = self.ipc_request("save_bien", body)[: -len(body)]
        with socket.create_connection(("127.0.0.1", self.bridge.port), timeout=30) as s:
            s.sendall(head + body[:3])
            s.sendall(body[3:])
            reply = s.recv(65536)
        self.assertTrue(reply.startswith(b"HTTP/1.1 400 Bad Request\r\n"), reply)
        self.assertIn(b"invalid args `payload` for command `save_bien`", reply)

    def test_malformed_and_oversized_requests(self):
        cases = [
            ("garbage request line", b"HELLO\r\n\r\n", b"HTTP/1.1 400 "),
            ("bad content length", b"POST /ipc/x HTTP/1.1\r\nContent-Length: 12a\r\n\r\n",
             b"HTTP/1.1 400 "),
            ("huge body announced", b"POST /ipc/x HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n",
             b"HTTP/1.1 413 "),
            ("absurd length", b"POST /ipc/x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
             b"HTTP/1.1 413 "),
            ("chunked upload", b"POST /ipc/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
             b"HTTP/1.1 501 "),
            ("header too large", b"GET / HTTP/1.1\r\nX-Big: " + b"a" * 70000 + b"\r\n\r\n",
             b"HTTP/1.1 431 "),
            ("http 2 preface", b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", b"HTTP/1.1 505 "),
        ]
        for name, data, start in cases:
            with self.subTest(name):
                self.assertTrue(exchange(self.bridge.port, data).startswith(start))
        # Still serving afterwards.
        self.assertEqual(self.bridge.get("/main.js")[0], 200)

    def test_a_peer_that_leaves_mid_request_does_not_stop_the_bridge(self):
        with socket.create_connection(("127.0.0.1", self.bridge.port), timeout=30) as s:
            s.sendall(b"POST /ipc/load_workspace HTTP/1.1\r\nContent-Length: 100\r\n\r\n{")
        self.assertEqual(self.bridge.get("/")[0], 200)


class Lifecycle(unittest.TestCase):
    def test_ready_line_then_exit_0_on_each_stop_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig.name):
                bridge = Bridge(BRIDGE)
                self.assertRegex(bridge.ready_line,
                                 r"^bridge http://127\.0\.0\.1:\d+/ key=[0-9a-f]{32}\n$")
                self.assertEqual(bridge.call("load_workspace")[0], 200)
                self.assertEqual(bridge.stop(sig), 0, bridge.stderr)
                self.assertEqual(bridge.rest_of_stdout, b"")

    def test_listens_on_the_asked_port_only_on_loopback(self):
        port = free_port()
        bridge = Bridge(BRIDGE, args=("--memory-secrets", "--port", str(port)))
        try:
            self.assertEqual(bridge.port, port)
            self.assertEqual(bridge.get("/")[0], 200)
        finally:
            self.assertEqual(bridge.stop(), 0)

    def test_a_port_in_use_fails_start_up_with_101(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen(1)
            port = taken.getsockname()[1]
            result = subprocess.run(
                [BRIDGE, "--memory-secrets", "--port", str(port)],
                capture_output=True, timeout=60,
                env={**os.environ, "HOME": os.environ.get("TMPDIR", "/tmp")},
            )
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(
            result.stderr.decode(),
            "Lumerand Desktop: cannot listen on 127.0.0.1:%d: Address already in use\n" % port,
        )

    def test_bad_arguments(self):
        for args in (["--port"], ["--port", "70000"], ["--what"]):
            with self.subTest(args=args):
                result = subprocess.run([BRIDGE, *args], capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
