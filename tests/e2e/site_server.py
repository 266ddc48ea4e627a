"""The maker's site for the page tests: the four desktop routes on 127.0.0.1, any free port.

Prints "site http://127.0.0.1:PORT" once ready. GET /__requests lists what it received.
"""

import json
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PULLED = {
    "biens": [
        {
            "id": "b-site",
            "nom": "Maison du site",
            "type_bien": "maison",
            "adresse": "",
            "ville": "Sète",
            "code_postal": "34200",
            "surface": 90.0,
            "prix_achat": 0.0,
            "credit_mensualite": 500.0,
            "notes": "",
        }
    ],
    "locataires": [
        {"id": "l-site", "bien_id": "b-site", "nom": "Inès Garnier", "email": "", "loyer": 900.0, "charges": 0.0, "actif": True}
    ],
    "paiements": [],
    "charges": [],
}

# The assistant's answer to a few known questions; any other one gets DEFAULT_REPLY.
REPLIES = {
    "Détaille le mois.": "Trois points :\n1. Loyer de Léa reçu.\n2. Taxe foncière : voir <b>mai</b>.\n\n3. Rien d'autre.",
}
DEFAULT_REPLY = "Réponse du site : tout va bien."

received = []


class Site(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, value):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self):
        length = int(self.headers.get("Content-Length") or 0)
        text = self.rfile.read(length).decode() if length else ""
        entry = {
            "method": self.command,
            "path": self.path,
            "authorization": self.headers.get("Authorization"),
            "token": self.headers.get("X-Lumera-Desktop-Token"),
            "body": json.loads(text) if text else None,
        }
        received.append(entry)
        return entry

    def do_GET(self):
        if self.path == "/__requests":
            return self.answer(200, received)
        self.record()
        if self.path == "/api/desktop/immo/ping":
            return self.answer(200, {"contract": "site-contract-7", "ok": True})
        if self.path == "/api/desktop/immo/snapshot":
            return self.answer(200, PULLED)
        self.answer(404, "inconnu")

    def do_POST(self):
        body = self.record()["body"] or {}
        if self.path == "/api/desktop/immo/snapshot":
            return self.answer(200, {"stored": True})
        if self.path == "/api/desktop/immo/orvelle/chat":
            return self.answer(200, {"response": REPLIES.get(body.get("message"), DEFAULT_REPLY)})
        self.answer(404, "inconnu")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Site)
    print(f"site http://127.0.0.1:{server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
