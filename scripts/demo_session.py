"""A short session with VerrinAgent-K47 and a simulated K47 printer, played
from the management program's side inside the namespaces of nsrun (see
scripts/demo.sh): the management program's database with the printer's row,
the simulated printer on 127.0.0.5, the agent, then a few requests while the
agent monitors the printer. Prints every reply and event as it comes and
what the printer received. Needs Debian's python3-zmq and python3-pyasn1
(/usr/bin/python3).

    demo_session.py PROGRAM
"""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sim"))
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402

WORKING_DIR = "/usr/local/share/Zelko/Corvane"
NAME = "Demo Printer"
SERIAL = "SIM0000001"
MODEL = "ZELKO VT-K4700 Series"
ADDRESS = "127.0.0.5"

# States of the scripted printer (tests/sim/k47_status.py); what a state
# leaves out is the idle printer's.
IDLE = {"status": 4}
PRINTING = {"status": 2, "job": "poster.prn"}
ERROR = {"status": 0, "error_code": 4, "errors": [4]}


def show(label, text):
    print("%-8s %s" % (label, text), flush=True)


class Demo:
    def __init__(self, program):
        self.db = mgmt_db.create(WORKING_DIR)
        mgmt_db.insert_lan_printer(self.db, NAME, SERIAL, MODEL, ADDRESS)
        self.sim = printer_sim.PrinterSim(ADDRESS)
        printer_sim.install_module(self.sim, "k47_printer")
        self.status = printer_sim.install_module(self.sim, "k47_status")
        for name in ("k47_media", "k47_ops"):
            printer_sim.install_module(self.sim, name)
        self.status.script(self.sim, [IDLE])
        self.sim.start()
        self.peer = mgmt_peer.ManagementPeer()
        self.agent = subprocess.Popen([program, NAME.replace(" ", "%20"), "0", "demo-agent"],
                                      stdin=subprocess.PIPE)
        show("", "management program: waiting for the agent...")
        self.identity = self.peer.wait_announcement(timeout_s=60)
        show("", "agent announced itself as %s" % self.identity.decode())
        self.shown = 0
        self.status_shown = False
        self.request("GetAttributes")  # the event socket connects with the first event
        self.peer.wait_publisher(timeout_s=20)
        time.sleep(0.3)

    def request(self, type_, args=None):
        body = {"request": {"type": type_, "args": args or {}, "id": "demo-" + type_,
                            "device": {"printerID": {"serial": "", "name": NAME}}}}
        show("request", json.dumps(body))
        envelope = self.peer.request(self.identity, body)
        reply = self.peer.reply_for(envelope, timeout_s=60).json()["reply"]
        show("reply", json.dumps(reply))
        self.show_events()
        return reply

    def show_events(self):
        """Each new event: the first status event whole, later ones by their
        status, error and job members."""
        events = list(self.peer.events)
        for topic, _uuid, sequence, payload in events[self.shown:]:
            text = payload.decode()
            event = json.loads(payload)["event"]
            if event["type"] == "NotifyStatus":
                if self.status_shown:
                    args = event["args"]
                    text = "status %r, error %s, jobName %s (...)" % (
                        args.get("status"), json.dumps(args.get("error")),
                        json.dumps(args.get("jobName")))
                self.status_shown = True
            show("event", "%s #%s %s" % (topic.decode(), sequence.decode(), text))
        self.shown = len(events)

    def wait_status(self, text, timeout_s=40):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            for _topic, _uuid, _sequence, payload in list(self.peer.events)[self.shown:]:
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


def main():
    demo = Demo(sys.argv[1])
    try:
        print("\n== monitoring: the agent reads the printer's status every period", flush=True)
        demo.request("StartPrinter")
        demo.wait_status("Ready")
        demo.request("GetStatus", {"cache": True})

        print("\n== the printer starts a job, then reports an error, then is idle again",
              flush=True)
        for state, text in ((PRINTING, "Printing"), (ERROR, "Error"), (IDLE, "Ready")):
            demo.status.script(demo.sim, [state])
            demo.wait_status(text)

        print("\n== media: the current bank and its settings", flush=True)
        before = len(demo.sim.requests())
        demo.request("GetMediaInfo", {"no": [1, 2], "cache": False})
        demo.request("SetCurrentMedia", {"current": 2})
        demo.printer_received(before)

        print("\n== maintenance and settings", flush=True)
        before = len(demo.sim.requests())
        demo.request("CleanNozzle")
        demo.request("SetTime", {"year": 2026, "month": 12, "day": 15, "hour": 9, "minute": 30,
                                 "second": 0})
        demo.request("SetPrinterFriendlyName", {"friendlyName": "Demo Printer in room 2"})
        demo.printer_received(before)

        print("\n== errors: an unknown command, bad arguments, text that is no JSON", flush=True)
        demo.request("NoSuchCommand")
        demo.request("SetTime", {"year": "2026"})
        envelope = demo.peer.request(demo.identity, "this is not JSON")
        show("reply", demo.peer.reply_for(envelope, timeout_s=40).payload.decode())

        demo.request("EndPrinter")
        time.sleep(0.5)
        demo.show_events()
    finally:
        demo.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
