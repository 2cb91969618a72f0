"""End-to-end tests of the answer to a request that waited too long in its
runner's queue: VerrinAgent-K47, the management-program peer and a simulated
K47 printer (127.0.0.5: the scripted status of k47_status, with the media
banks of k47_media or the information sections of k47_ops) inside nsrun's
namespaces.

    nsrun /usr/bin/python3 tests/e2e/timeout_e2e_test.py --program PATH

How a runner is kept busy without a race: the printer answers every
tunnelled command 450 ms late, well inside the agent's one-second wait for
it, and the agent asks one command at a time; so a request that needs N
commands cannot end before N x 450 ms, however fast the machine. The
running request needs far more than the 30 s a queued request may wait;
once the queued request's answer is in, the printer answers at once again
and the running request finishes quickly.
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
import operations_e2e_test as operations  # noqa: E402
from pio_err import OK, SERVER_BUSY, TIMEOUT  # noqa: E402

# Within the agent's 1000 ms wait for a tunnelled command's answer.
LATE_MS = 450
# How long a queued request may wait, and a generous bound beyond it for
# its answer to arrive.
QUEUE_WAIT_S = 30
ANSWER_WAIT_S = QUEUE_WAIT_S + 60

CLOCK = operations.CLOCK
# The most one information chunk carries.
INFO_CHUNK = 254

wait_for = update.base.wait_for


def answer_late(sim):
    sim.fault("d4", "late", delay_ms=LATE_MS)


def replies_with_id(s, id_):
    return [r.json()["reply"] for r in list(s.peer.replies)
            if r.json().get("reply", {}).get("id") == id_]


def count_lines(s, prefix):
    return sum(1 for line in s.lines() if line.startswith(prefix))


def first_line(s, prefix):
    return next(i for i, line in enumerate(s.lines()) if line.startswith(prefix))


class QueueTimeoutCase(unittest.TestCase):
    NAME = IDENTITY = None
    MODULES = ()

    def setUp(self):
        self.s = update.Session(self.NAME, self.IDENTITY, modules=self.MODULES)
        self.addCleanup(self.s.close)

    def answer(self, envelope, id_, type_, timeout_s=ANSWER_WAIT_S):
        reply = self.s.peer.reply_for(envelope, timeout_s=timeout_s).json()["reply"]
        self.assertEqual((reply["id"], reply["type"]), (id_, type_))
        return reply

    def assert_answered_once(self, *ids):
        for id_ in ids:
            self.assertEqual(len(replies_with_id(self.s, id_)), 1, id_)


class StillUpdatingTest(QueueTimeoutCase):
    """The first update reads every one of the 50 media banks twice after
    it cached the placeholder status: over 100 late commands, which keep
    the placeholder cached for at least 45 s."""

    NAME = "Timeout Updating Printer"
    IDENTITY = "tmupdating"
    MODULES = ("k47_media",)

    def test_a_request_queued_behind_the_first_update_is_answered_server_busy(self):
        s = self.s
        answer_late(s.sim)
        # Without a monitor, this status request runs the first update on
        # the second runner.
        running = s.send("GetStatus", id_="running")
        self.assertTrue(wait_for(lambda: count_lines(s, 'notify status: "Updating"') == 1, 30),
                        "the first update caches the placeholder status")
        attribute_runs = count_lines(s, "Request: GetAttributes result: ")
        queued = s.send("GetAttributes", id_="queued")

        reply = self.answer(queued, "queued", "GetAttributes")
        s.sim.clear_faults()
        self.assertEqual(reply["result"], SERVER_BUSY)
        self.assertEqual(reply["args"], {})

        status = self.answer(running, "running", "GetStatus")
        self.assertEqual((status["result"], status["args"]["status"]), (OK, "Ready"))
        # The answer came while the real status was still being read.
        self.assertLess(first_line(s, "Request: GetAttributes error: PIOErr::ServerBusy"),
                        first_line(s, 'notify status: "Ready"'))

        # Behind the dropped request the second runner goes on.
        self.assertEqual(s.request("GetAttributes", id_="after")["result"], OK)
        self.assert_answered_once("queued", "running", "after")
        self.assertEqual(count_lines(s, "que pop timeout."), 1)
        self.assertEqual(count_lines(s, "Request: GetAttributes result: "), attribute_runs + 1,
                         "the request answered by the deadline never runs")
        self.assertEqual(s.request("SetTime", CLOCK, id_="first-runner")["type"], "SetTime")


class QueueTooSlowTest(QueueTimeoutCase):
    """An information section of 200 chunks: 200 late commands, at least
    90 s of reading."""

    NAME = "Timeout Busy Printer"
    IDENTITY = "tmbusy"
    MODULES = ("k47_ops",)

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="verrin-timeout-")
        self.addCleanup(shutil.rmtree, self.dir)

    def commands(self, prefix):
        """The tunnelled commands the printer received that start with prefix."""
        return [r for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def test_a_request_queued_behind_a_long_read_is_answered_timeout(self):
        s = self.s
        self.assertEqual(s.require_status(real=True)["args"]["status"], "Ready")
        first = bytes(n % 251 for n in range(200 * INFO_CHUNK))
        second = b"second section"
        k47_ops.command(s.sim, {"cmd": "k47_info",
                                "sections": {"10": first.hex(), "20": second.hex()}})
        s.sim.clear()
        answer_late(s.sim)
        path = os.path.join(self.dir, "printer.info")
        running = s.send("GatherPrinterInfo", {"filepath": path}, id_="running")
        self.assertTrue(wait_for(lambda: self.commands(k47_ops.INFO_REQUEST), 30),
                        "the information read has started")
        queued = s.send("SetTime", CLOCK, id_="queued")

        reply = self.answer(queued, "queued", "SetTime")
        s.sim.clear_faults()
        self.assertEqual(reply["result"], TIMEOUT)
        self.assertEqual(reply["args"], {})

        gathered = self.answer(running, "running", "GatherPrinterInfo")
        self.assertEqual(gathered["result"], OK)
        with open(path, "rb") as f:
            self.assertEqual(f.read()[:len(first) + len(second)], first + second)

        # Behind the dropped request the first runner goes on; only this
        # clock ever reaches the printer.
        self.assertEqual(s.request("SetTime", CLOCK, id_="after")["result"], OK)
        self.assertEqual(len(self.commands(k47_ops.WRITES["clock"])), 1)
        self.assert_answered_once("queued", "running", "after")
        self.assertEqual(count_lines(s, "que pop timeout."), 1)
        self.assertIn("Request: SetTime error: PIOErr::Timeout", s.lines())
        self.assertEqual(count_lines(s, "Request: SetTime received"), 1,
                         "the request answered by the deadline never runs")
        self.assertEqual(s.request("GetAttributes", id_="second-runner")["result"], OK)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
