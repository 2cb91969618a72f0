"""End-to-end tests of the periodic status update: the agent monitors a
scripted K47 printer (the simulator with its k47_status module) and publishes
what the printer reports as it goes from idle to printing to an error and
back, and when it stops answering.

Runs inside nsrun's namespaces:

    nsrun /usr/bin/python3 tests/e2e/update_e2e_test.py --program PATH
"""

import argparse
import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
sys.path.insert(0, HERE)
import agent_e2e_test  # noqa: E402
import k47_status  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402

PROGRAM = []  # set from the command line

NAME = "Update Printer"
SERIAL = "SIM0000001"
MODEL = "ZELKO VT-K4700 Series"
ADDRESS = "127.0.0.5"


class PeriodicUpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.database = mgmt_db.create(agent_e2e_test.WORKING_DIR)
        mgmt_db.insert_lan_printer(cls.database, NAME, SERIAL, MODEL, ADDRESS)
        cls.sim = printer_sim.PrinterSim(ADDRESS)
        printer_sim.install_module(cls.sim, "k47_status")
        cls.sim.set_d4(b"vi\x01\x00\x00", printer_sim.ANSWER_HEADER + b"vi:00:1.00" +
                       printer_sim.REPLY_END)
        cls.sim.start()
        cls.peer = mgmt_peer.ManagementPeer()
        cls.agent = agent_e2e_test.Agent(PROGRAM[0], NAME.replace(" ", "%20"), "0", "update")
        cls.identity = cls.peer.wait_announcement()

    @classmethod
    def tearDownClass(cls):
        status = cls.agent.stop("exit")
        cls.peer.close()
        cls.sim.stop()
        os.unlink(cls.database)
        assert status == 0, "the agent ends cleanly: %r" % (status,)

    def request(self, type_, args=None):
        body = {"type": type_, "args": args or {}, "id": type_,
                "device": {"printerID": {"serial": SERIAL, "name": NAME}}}
        envelope = self.peer.request(self.identity, {"request": body})
        return self.peer.reply_for(envelope, timeout_s=40).json()["reply"]

    def published(self):
        """The "args" of every NotifyStatus event so far, in order."""
        with self.peer._lock:
            events = list(self.peer.events)
        out = []
        for frames in events:
            try:
                event = json.loads(frames[-1])["event"]
            except (ValueError, KeyError, TypeError):
                continue
            if event.get("type") == "NotifyStatus":
                out.append(event["args"])
        return out

    def wait_status(self, predicate, since=0, timeout_s=40):
        """The last published status from the since-th on that fits."""
        found = []

        def seen():
            found[:] = [s for s in self.published()[since:] if predicate(s)]
            return bool(found)
        self.assertTrue(agent_e2e_test.wait_for(seen, timeout_s),
                        "published: %r" % [s.get("status") for s in self.published()])
        return found[-1]

    def test_states_of_the_printer_are_published_as_they_change(self):
        k47_status.script(self.sim, [
            {},
            {"status": 2, "job": "poster"},
            {"status": 0, "errors": [4]},
            {},
            {"status_read": "refused"},
        ])
        self.assertEqual(self.request("StartPrinter")["result"], 0)
        ready = self.wait_status(lambda s: s.get("status") == "Ready")
        self.assertEqual(ready["error"], [])

        k47_status.step(self.sim)
        printing = self.wait_status(lambda s: s.get("status") == "Printing")
        self.assertEqual(printing["jobName"], "poster")

        k47_status.step(self.sim)
        error = self.wait_status(lambda s: s.get("status") == "Error")
        self.assertEqual(error["error"], [4])

        k47_status.step(self.sim)
        self.wait_status(lambda s: s.get("status") == "Ready" and s["error"] == [],
                         since=len(self.published()))

        k47_status.step(self.sim)
        offline = self.wait_status(lambda s: s.get("status") == "Offline")
        self.assertEqual(offline["statusRaw"], -65280)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    PROGRAM.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
