"""A short session with the agent programs, each against a simulated printer
of its own family, played from the management program's side inside the
namespaces of nsrun (see scripts/demo.sh): the management program's
database with one row per printer, the simulated printer on 127.0.0.5 and
the program, one after the other.

VerrinAgent-K47 is shown at length: monitoring through idle, printing and an
error, media, maintenance and settings requests and bad ones, with what the
printer received. Each of the other programs shows its announcement, its
first status event whole (the family's status object), one GetMediaInfo and
one request that its family answers -104 (PrinterNotSupported).

Prints every reply and event as it comes. Needs Debian's python3-zmq and
python3-pyasn1 (/usr/bin/python3).

    demo_session.py PROGRAM...

Each PROGRAM is VerrinAgent-K47, -K27, -K58 or -H41 (told by its file name);
they run in the order given.
"""

import collections
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sim"))
import h41_status  # noqa: E402
import k47_status  # noqa: E402
import k58_status  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402

WORKING_DIR = "/usr/local/share/Zelko/Corvane"
SERIAL = "SIM0000001"
ADDRESS = "127.0.0.5"
PROGRAM_PREFIX = "VerrinAgent-"

# States of the scripted printer (tests/sim/k47_status.py); what a state
# leaves out is the idle printer's.
IDLE = {"status": k47_status.IDLE}
PRINTING = {"status": 2, "job": "poster.prn"}
ERROR = {"status": 0, "error_code": 4, "errors": [4]}

# One family's printer and what its part of the session asks.
#   modules: the simulator's printer models, in installation order;
#   script: the module whose script() sets the printer's state;
#   unsupported: (request type, args) that the family answers -104.
Family = collections.namedtuple("Family", "code model modules script state unsupported")

FAMILIES = {f.code: f for f in (
    Family("K47", "ZELKO VT-K4700 Series",
           ["k47_printer", "k47_status", "k47_media", "k47_ops"], "k47_status", IDLE, None),
    # Six inks: colour name, colour, remain, capacity.
    Family("K27", "ZELKO VT-K2700 Series",
           ["k27_printer", "k27_status", "k27_media", "k27_ops", "k27_status_sheet"],
           "k27_status",
           {"inks": [[1, 1, 80, 70], [2, 2, 70, 70], [3, 3, 50, 70], [4, 4, 40, 70],
                     [5, 5, 20, 70], [6, 6, 10, 70]]},
           ("PreheatHeater", {})),
    # A heater at 38 of its 45 degrees, and the last of eight ink slots on
    # standby.
    Family("K58", "ZELKO VT-K58000 Series",
           ["k58_printer", "k58_status", "k58_media", "k58_status_sheet", "k58_ops"],
           "k58_status",
           {"status": k58_status.IDLE, "heater": [0, 45, 38, True], "tanks": [60, 60],
            "ink_slots": [1, 1, 1, 1, 1, 1, 1, 0]},
           ("ChargeInk", {})),
    # Six cartridges; the H41 reports its inks there, not in the status record.
    Family("H41", "ZELKO VT-H4100 Series",
           ["h41_printer", "h41_status", "h41_media", "h41_ops", "h41_status_sheet"],
           "h41_status",
           {"status": h41_status.IDLE, "cartridges": h41_status.CARTRIDGES},
           ("SetMediaFeed", {"no": 1, "dataLength": 1000, "printLength": 999})),
)}


def show(label, text):
    print("%-8s %s" % (label, text), flush=True)


def family_of(program):
    name = os.path.basename(program)
    code = name[len(PROGRAM_PREFIX):] if name.startswith(PROGRAM_PREFIX) else None
    if code not in FAMILIES:
        raise SystemExit("demo_session.py: %s is none of the agent programs" % program)
    return FAMILIES[code]


class Session:
    """One program against a simulated printer of its family: the printers
    row, the printer, the management program's side and the agent."""

    def __init__(self, db, family, program, name, identity):
        self.name = name
        mgmt_db.insert_lan_printer(db, name, SERIAL, family.model, ADDRESS)
        self.sim = printer_sim.PrinterSim(ADDRESS)
        installed = {m: printer_sim.install_module(self.sim, m) for m in family.modules}
        self.status = installed[family.script]
        self.status.script(self.sim, [family.state])
        self.sim.start()
        self.peer = mgmt_peer.ManagementPeer()
        self.agent = subprocess.Popen([program, name.replace(" ", "%20"), "0", identity],
                                      stdin=subprocess.PIPE)
        show("", "management program: waiting for %s..." % os.path.basename(program))
        self.identity = self.peer.wait_announcement(timeout_s=60)
        show("", "agent announced itself as %s" % self.identity.decode())
        self.shown = 0
        self.status_shown = False
        self.connect_events()

    def connect_events(self):
        """The agent's event socket connects with its first event, and what
        it publishes before the subscription reaches it is lost: asks again,
        unshown, until an event of a later request comes."""
        self.request("GetAttributes")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                self.peer.wait_publisher(timeout_s=0.5)
            except mgmt_peer.PeerError:
                self.call("GetAttributes")
                continue
            time.sleep(0.3)
            before = len(self.peer.events)
            self.call("GetAttributes")
            if self.wait(lambda: len(self.peer.events) > before, 5):
                self.shown = len(self.peer.events)
                return
        raise mgmt_peer.PeerError("no events from the agent")

    @staticmethod
    def wait(predicate, timeout_s):
        deadline = time.monotonic() + timeout_s
        while not predicate():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True

    def body(self, type_, args):
        return {"request": {"type": type_, "args": args or {}, "id": "demo-" + type_,
                            "device": {"printerID": {"serial": "", "name": self.name}}}}

    def call(self, type_, args=None):
        envelope = self.peer.request(self.identity, self.body(type_, args))
        return self.peer.reply_for(envelope, timeout_s=60).json()["reply"]

    def request(self, type_, args=None):
        body = self.body(type_, args)
        show("request", json.dumps(body))
        envelope = self.peer.request(self.identity, body)
        reply = self.peer.reply_for(envelope, timeout_s=60).json()["reply"]
        show("reply", json.dumps(reply))
        self.show_events()
        return reply

    def show_events(self):
        """Each new event: the first status event that carries the printer's
        status whole, the others by their status, error and job members."""
        events = list(self.peer.events)
        for topic, _uuid, sequence, payload in events[self.shown:]:
            text = payload.decode()
            event = json.loads(payload)["event"]
            if event["type"] == "NotifyStatus":
                args = event["args"]
                if self.status_shown or args.get("status") == "Updating":
                    text = "status %r, error %s, jobName %s (...)" % (
                        args.get("status"), json.dumps(args.get("error")),
                        json.dumps(args.get("jobName")))
                else:
                    self.status_shown = True
            show("event", "%s #%s %s" % (topic.decode(), sequence.decode(), text))
        self.shown = len(events)

    def mark(self):
        return len(self.peer.events)

    def wait_status(self, text, since=None, timeout_s=40):
        """Until a status event with that status, since the mark given (a
        request's own events may come before its reply) or else since the
        events shown."""
        since = self.shown if since is None else since
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            for _topic, _uuid, _sequence, payload in list(self.peer.events)[since:]:
                event = json.loads(payload)["event"]
                if event["type"] == "NotifyStatus" and event["args"].get("status") == text:
                    self.show_events()
                    return
            time.sleep(0.2)
        self.show_events()
        show("", "(no %r status within %d s)" % (text, timeout_s))

    def printer_received(self, since):
        for r in self.sim.requests()[since:]:
            if r["target"] in ("d4", "remote"):
                show("printer", "%s %s" % (r["target"], r["command"]))

    def close(self):
        self.agent.stdin.write(b"exit\n")
        self.agent.stdin.close()
        status = self.agent.wait(60)
        self.peer.close()
        self.sim.stop()
        show("", "agent ended with status %d" % status)


def k47_session(db, program):
    print("== %s and a simulated K47 printer" % os.path.basename(program), flush=True)
    s = Session(db, FAMILIES["K47"], program, "Demo Printer", "demo-agent")
    try:
        print("\n== monitoring: the agent reads the printer's status every period", flush=True)
        mark = s.mark()
        s.request("StartPrinter")
        s.wait_status("Ready", since=mark)
        s.request("GetStatus", {"cache": True})

        print("\n== the printer starts a job, then reports an error, then is idle again",
              flush=True)
        for state, text in ((PRINTING, "Printing"), (ERROR, "Error"), (IDLE, "Ready")):
            s.status.script(s.sim, [state])
            s.wait_status(text)

        print("\n== media: the current bank and its settings", flush=True)
        before = len(s.sim.requests())
        s.request("GetMediaInfo", {"no": [1, 2], "cache": False})
        s.request("SetCurrentMedia", {"current": 2})
        s.printer_received(before)

        print("\n== maintenance and settings", flush=True)
        before = len(s.sim.requests())
        s.request("CleanNozzle")
        s.request("SetTime", {"year": 2026, "month": 12, "day": 15, "hour": 9, "minute": 30,
                              "second": 0})
        s.request("SetPrinterFriendlyName", {"friendlyName": "Demo Printer in room 2"})
        s.printer_received(before)

        print("\n== errors: an unknown command, bad arguments, text that is no JSON", flush=True)
        s.request("NoSuchCommand")
        s.request("SetTime", {"year": "2026"})
        envelope = s.peer.request(s.identity, "this is not JSON")
        show("reply", s.peer.reply_for(envelope, timeout_s=40).payload.decode())

        s.request("EndPrinter")
        time.sleep(0.5)
        s.show_events()
    finally:
        s.close()


def family_session(db, family, program):
    """Announcement, the media banks read by the update that the request
    forces (its first status event shown whole) and the request the family
    does not support."""
    print("\n== %s and a simulated %s printer" % (os.path.basename(program), family.code),
          flush=True)
    s = Session(db, family, program, "Demo " + family.code, "demo-" + family.code.lower())
    try:
        mark = s.mark()
        s.request("GetMediaInfo", {"no": [1], "cache": False})
        s.wait_status("Ready", since=mark)
        s.request(*family.unsupported)
    finally:
        s.close()


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    programs = [(family_of(p), p) for p in sys.argv[1:]]
    db = mgmt_db.create(WORKING_DIR)
    for family, program in programs:
        if family.unsupported is None:
            k47_session(db, program)
        else:
            family_session(db, family, program)
    return 0


if __name__ == "__main__":
    sys.exit(main())
