"""End-to-end tests of the periodic status update: the agent monitors a
scripted K47 printer (the simulator with its k47_status module) and publishes
what the printer reports as it goes from idle to printing to an error and
back, and when it stops answering.

Runs inside nsrun's namespaces:

    nsrun /usr/bin/python3 tests/e2e/update_e2e_test.py --program PATH
"""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
sys.path.insert(0, HERE)
import agent_update_e2e_test as update  # noqa: E402
import k47_status  # noqa: E402
import printer_sim  # noqa: E402

NAME = "Update Printer"
SERIAL = update.SERIAL


class PeriodicUpdateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = update.Session(NAME, "update", serial=SERIAL)
        cls.sim = cls.s.sim
        # Monitoring starts with the test: the answer is there before it.
        cls.sim.set_d4(b"vi\x01\x00\x00", printer_sim.ANSWER_HEADER + b"vi:00:1.00" +
                       printer_sim.REPLY_END)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def request(self, type_, args=None):
        return self.s.request(type_, args, id_=type_, serial=SERIAL)

    def published(self):
        """The "args" of every NotifyStatus event so far, in order."""
        return [event["args"] for _, _, _, event in self.s.events("NotifyStatus")]

    def wait_status(self, predicate, since=0, timeout_s=40):
        """The last published status from the since-th on that fits."""
        found = []

        def seen():
            found[:] = [s for s in self.published()[since:] if predicate(s)]
            return bool(found)
        self.assertTrue(update.base.wait_for(seen, timeout_s),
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
    update.PROGRAM.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
