"""End-to-end tests of the requests that wait in a busy runner's queue: the
answer to one that waited too long, the run of one that waited less than
that, and of a high-priority one, which has no deadline. VerrinAgent-K47,
the management-program peer and a simulated K47 printer (127.0.0.5: the
scripted status of k47_status, with the media banks of k47_media or the
information sections of k47_ops) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/timeout_e2e_test.py --program PATH

How a runner is kept busy without a race: the printer answers every
tunnelled command 450 ms late, well inside the agent's one-second wait for
it, and the agent asks one command at a time; so a request that needs N
commands cannot end before N x 450 ms, however fast the machine. To time
a request out, the running request needs far more than the 30 s a queued
request may wait; once the queued request's answer is in, the printer
answers at once again and the running request finishes quickly.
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
    """The index of the first log line starting with prefix, waiting a little
    for it: a line may reach the log just after the answer it goes with."""
    wait_for(lambda: count_lines(s, prefix), 10)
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


class LongReadCase(QueueTimeoutCase):
    """Reads the printer information while the printer answers late."""

    MODULES = ("k47_ops",)

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="verrin-timeout-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.path = os.path.join(self.dir, "printer.info")

    def commands(self, prefix):
        """The tunnelled commands the printer received that start with prefix."""
        return [r for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def start_read(self, first, second):
        """Starts reading the two sections on the first runner, one late
        command per chunk; returns once the printer has been asked for the
        first chunk."""
        s = self.s
        self.assertEqual(s.require_status(real=True)["args"]["status"], "Ready")
        k47_ops.command(s.sim, {"cmd": "k47_info",
                                "sections": {"10": first.hex(), "20": second.hex()}})
        s.sim.clear()
        answer_late(s.sim)
        running = s.send("GatherPrinterInfo", {"filepath": self.path}, id_="running")
        self.assertTrue(wait_for(lambda: self.commands(k47_ops.INFO_REQUEST), 30),
                        "the information read has started")
        return running

    def assert_gathered(self, running, first, second):
        gathered = self.answer(running, "running", "GatherPrinterInfo")
        self.assertEqual(gathered["result"], OK)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read()[:len(first) + len(second)], first + second)


class QueueTooSlowTest(LongReadCase):
    """An information section of 200 chunks: 200 late commands, at least
    90 s of reading."""

    NAME = "Timeout Busy Printer"
    IDENTITY = "tmbusy"

    def test_behind_a_long_read_a_request_is_answered_timeout_and_an_s_command_waits(self):
        s = self.s
        first = bytes(n % 251 for n in range(200 * INFO_CHUNK))
        second = b"second section"
        running = self.start_read(first, second)
        # Queued first, so that a deadline on it would pass while the
        # printer still answers late.
        urgent = s.send("S-Command", id_="urgent")
        queued = s.send("SetTime", CLOCK, id_="queued")

        reply = self.answer(queued, "queued", "SetTime")
        s.sim.clear_faults()
        self.assertEqual(reply["result"], TIMEOUT)
        self.assertEqual(reply["args"], {})

        self.assert_gathered(running, first, second)
        # The S-Command waited out the read, over 30 s, and then ran.
        command = self.answer(urgent, "urgent", "S-Command")
        self.assertEqual((command["result"], command["args"]), (OK, {}))
        self.assertLess(first_line(s, "Request: GatherPrinterInfo result: "),
                        first_line(s, "Request: S-Command result: "))
        self.assertEqual(count_lines(s, "Request: S-Command "), 1)

        # Behind the dropped request the first runner goes on; only this
        # clock ever reaches the printer.
        self.assertEqual(s.request("SetTime", CLOCK, id_="after")["result"], OK)
        self.assertEqual(len(self.commands(k47_ops.WRITES["clock"])), 1)
        self.assert_answered_once("queued", "running", "urgent", "after")
        self.assertEqual(count_lines(s, "que pop timeout."), 1)
        self.assertIn("Request: SetTime error: PIOErr::Timeout", s.lines())
        self.assertEqual(count_lines(s, "Request: SetTime received"), 1,
                         "the request answered by the deadline never runs")
        self.assertEqual(s.request("GetAttributes", id_="second-runner")["result"], OK)


class QueueInTimeTest(LongReadCase):
    """An information section of 24 chunks: 25 late commands, at least
    11 s of reading, but far less than the 30 s a queued request may wait."""

    NAME = "Timeout Queued Printer"
    IDENTITY = "tmqueued"
    CHUNKS = 24
    # Late commands still to come once the request is queued: at least 5.4 s
    # of waiting.
    LEAST_BEHIND = 12

    def test_a_request_queued_for_seconds_behind_a_read_is_run(self):
        s = self.s
        first = bytes(n % 251 for n in range(self.CHUNKS * INFO_CHUNK))
        second = b"second section"
        running = self.start_read(first, second)
        queued = s.send("SetTime", CLOCK, id_="queued")
        # Counted after the request went out: no fewer remain than this.
        behind = self.CHUNKS + 1 - len(self.commands(k47_ops.INFO_REQUEST))
        self.assertGreaterEqual(behind, self.LEAST_BEHIND,
                                "the request is queued while most of the read is to come")

        reply = self.answer(queued, "queued", "SetTime")
        self.assertEqual((reply["result"], reply["args"]), (OK, {}))
        self.assert_gathered(running, first, second)
        # Its own handler ran it, after the read: the clock reached the printer.
        self.assertLess(first_line(s, "Request: GatherPrinterInfo result: "),
                        first_line(s, "Request: SetTime received"))
        self.assertEqual(len(self.commands(k47_ops.WRITES["clock"])), 1)
        self.assert_answered_once("queued", "running")
        self.assertEqual(count_lines(s, "que pop timeout."), 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
