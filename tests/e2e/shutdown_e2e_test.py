"""End-to-end test of the agent's shutdown while both request runners are
busy with a printer that answers slowly: VerrinAgent-K47, the
management-program peer and a simulated K47 printer (127.0.0.5, with the
information sections of k47_ops) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/shutdown_e2e_test.py --program PATH

The runners are kept busy as in timeout_e2e_test.py: every tunnelled command
is answered 450 ms late, and the first runner reads an information section
of 200 chunks (at least 90 s); the second runner's forced status update
waits for the same printer meanwhile.
"""

import argparse
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_update_e2e_test as update  # noqa: E402
import k47_ops  # noqa: E402
import timeout_e2e_test as timeout  # noqa: E402

wait_for = update.base.wait_for
# Long enough for the old 10 s limit of each runner to have passed twice.
EXIT_WAIT_S = 60


class BusyShutdownTest(unittest.TestCase):
    NAME = "Shutdown Busy Printer"
    IDENTITY = "sdbusy"

    def setUp(self):
        self.s = update.Session(self.NAME, self.IDENTITY, modules=("k47_ops",))
        self.addCleanup(self.s.close)
        self.dir = tempfile.mkdtemp(prefix="verrin-shutdown-")
        self.addCleanup(shutil.rmtree, self.dir)

    def info_commands(self):
        return [r for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(k47_ops.INFO_REQUEST)]

    def test_exit_while_both_runners_are_busy_cuts_their_requests_short(self):
        s = self.s
        self.assertEqual(s.require_status(real=True)["args"]["status"], "Ready")
        first = bytes(n % 251 for n in range(200 * timeout.INFO_CHUNK))
        k47_ops.command(s.sim, {"cmd": "k47_info",
                                "sections": {"10": first.hex(), "20": b"second".hex()}})
        s.sim.clear()
        timeout.answer_late(s.sim)
        s.send("GatherPrinterInfo", {"filepath": os.path.join(self.dir, "printer.info")},
               id_="first-runner")
        self.assertTrue(wait_for(lambda: len(self.info_commands()) >= 2, 30),
                        "the information read has started")
        status_runs = timeout.count_lines(s, "Request: GetStatus received")
        s.send("GetStatus", {"cache": False}, id_="second-runner")
        self.assertTrue(wait_for(
            lambda: timeout.count_lines(s, "Request: GetStatus received") > status_runs, 30),
            "the second runner has taken its request")

        sent_before_exit = len(self.info_commands())
        self.assertEqual(s.agent.stop("exit", timeout_s=EXIT_WAIT_S), 0)

        lines = s.lines()
        self.assertEqual(lines[-1], "VerrinAgent end")
        tail = lines[lines.index("exit"):]
        self.assertEqual([l for l in tail if l in ("exit", "VerrinAgent quiting...",
                                                  "VerrinAgent end")],
                         ["exit", "VerrinAgent quiting...", "VerrinAgent end"])
        self.assertIn("Request: GatherPrinterInfo result: PIOErr::Shutdown", tail)
        self.assertFalse([l for l in tail if "did not end" in l],
                         "both runners end within their limit")
        # At most the command under way when "exit" arrived and the one then
        # in progress; the other chunks are never asked for.
        self.assertLessEqual(len(self.info_commands()), sent_before_exit + 2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
