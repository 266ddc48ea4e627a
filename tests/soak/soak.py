"""Crash soak of the state file: save_bien as fast as the bridge answers, SIGKILL
at a random moment, restart on the same data directory, and check that the file
loads and keeps every property whose call was answered before the kill.

    soak.py [--kills N] [--seed S] [--max-minutes M]

Needs LUMERAND_BRIDGE (the bridge executable). Loopback only; bounded by the
kill count and by the time limit.
"""

import argparse
import http.client
import json
import os
import random
import shutil
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no cache beside the shared helpers
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from bridge_process import Bridge  # noqa: E402


def bien(nom):
    return {"id": "", "nom": nom, "type_bien": "appartement", "adresse": "", "ville": "",
            "code_postal": "", "surface": 0.0, "prix_achat": 0.0, "credit_mensualite": 0.0,
            "notes": ""}


class Sender(threading.Thread):
    """Sends save_bien calls on one keep-alive connection until the bridge goes away."""

    def __init__(self, bridge, prefix):
        super().__init__(daemon=True)
        self.bridge = bridge
        self.prefix = prefix
        self.answered = []     # names whose call got its whole 200 answer
        self.in_flight = None  # the name sent last, whose answer may never come
        self.failure = None    # an answer other than 200 while the bridge lived
        self.stop = threading.Event()

    def run(self):
        headers = {"X-Invoke-Key": self.bridge.key, "Content-Type": "application/json"}
        conn = http.client.HTTPConnection("127.0.0.1", self.bridge.port, timeout=60)
        try:
            n = 0
            while not self.stop.is_set():
                name = "%s-%d" % (self.prefix, n)
                n += 1
                self.in_flight = name
                try:
                    conn.request("POST", "/ipc/save_bien",
                                 json.dumps({"payload": bien(name)}), headers)
                    response = conn.getresponse()
                    body = response.read()
                except (OSError, http.client.HTTPException):
                    return  # killed
                if response.status != 200:
                    self.failure = (name, response.status, body[:200])
                    return
                self.answered.append(name)
        finally:
            conn.close()


def names_in_state(data_dir):
    with open(os.path.join(data_dir, "state.json"), "rb") as f:
        state = json.loads(f.read().decode("utf-8"))
    return [b["nom"] for b in state["biens"]]


def soak(binary, kills, seed, max_seconds, out=sys.stdout):
    rng = random.Random(seed)
    home = tempfile.mkdtemp(prefix="lumerand-soak-")
    deadline = time.monotonic() + max_seconds
    acknowledged = []
    in_flight = None
    survived = 0
    problems = []
    try:
        for round_number in range(kills):
            if time.monotonic() > deadline:
                problems.append("time limit reached after %d kills" % round_number)
                break
            bridge = Bridge(binary, home=home)
            data_dir = bridge.data_dir
            rejected = [e for e in os.listdir(data_dir) if e.startswith("state.json.rejected")] \
                if os.path.isdir(data_dir) else []
            status, view = bridge.call("load_workspace")
            loaded = [b["nom"] for b in view["biens"]] if status == 200 else []
            missing = [n for n in acknowledged if n not in loaded]
            # Besides the answered calls, only the one in flight at the kill may be there.
            unknown = set(loaded) - set(acknowledged) - {in_flight}
            if rejected or status != 200 or missing or unknown or len(set(loaded)) != len(loaded):
                problems.append("round %d: status %s, rejected %s, %d answered names missing, "
                                "unknown %s%s" % (round_number, status, rejected, len(missing),
                                                  sorted(unknown), ", duplicates"
                                                  if len(set(loaded)) != len(loaded) else ""))
                bridge.process.kill()
                bridge.stop()
                break
            acknowledged = loaded

            sender = Sender(bridge, "r%d" % round_number)
            sender.start()
            time.sleep(rng.uniform(0.005, 0.200))
            bridge.process.kill()
            sender.stop.set()
            sender.join(60)
            bridge.stop()
            if sender.is_alive() or sender.failure:
                problems.append("round %d: sender %s" % (
                    round_number, "hung" if sender.is_alive() else sender.failure))
                break
            acknowledged = acknowledged + sender.answered
            in_flight = sender.in_flight
            survived += 1

        if not problems:
            # The last kill's state, read once more by a fresh bridge and from the file itself.
            bridge = Bridge(binary, home=home)
            status, view = bridge.call("load_workspace")
            loaded = [b["nom"] for b in view["biens"]]
            on_disk = names_in_state(bridge.data_dir)
            bridge.stop()
            missing = [n for n in acknowledged if n not in loaded]
            if status != 200 or missing or loaded != on_disk:
                problems.append("final load: status %s, %d missing" % (status, len(missing)))
        print("soak: seed %d, %d of %d kills survived, %d properties answered and kept"
              % (seed, survived, kills, len(acknowledged)), file=out)
        for p in problems:
            print("soak: " + p, file=out)
        return not problems
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--max-minutes", type=float, default=15)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    ok = soak(os.environ["LUMERAND_BRIDGE"], args.kills, seed, args.max_minutes * 60)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
