"""End-to-end tests of the maintenance, printer-settings and printer- and
job-information commands: VerrinAgent-K47, the management-program peer and
a simulated K47 printer (127.0.0.5: the scripted status of k47_status and
the operations of k47_ops) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/operations_e2e_test.py --program PATH
"""

import argparse
import os
import shutil
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_update_e2e_test as update  # noqa: E402
import k47_ops  # noqa: E402
import k47_status  # noqa: E402
from pio_err import (BAD_ARGUMENTS, FILE_ALREADY_EXISTS, INVALID_FORMAT, OK,  # noqa: E402
                     PRINTER_BUSY, PRINTER_NOT_SUPPORTED, PRINTER_REPLY, WRITE_FILE)

CLOCK = {"year": 2025, "month": 3, "day": 14, "hour": 10, "minute": 20, "second": 30}
CLOCK_REQUEST = b"ti\x08\x00\x00\x07\xe9\x03\x0e\x0a\x14\x1e"
FEED = {"no": 3, "dataLength": 1000, "printLength": 999}
FEED_REQUEST = (b"ex\x10\x00\x00\x00\x00\x00\x1b\x00\x03\x11" + b"\xe8\x03\x00\x00" +
                b"\xe7\x03\x00\x00")
NAME_PREFIX = b"ex\x43\x00\x00\x00\x00\x00\x4b\x01"
PREHEAT_REQUEST = b"ex\x06\x00\x00\x00\x00\x00\x39\x00"
CLEANING_BLOCK = [b"CH\x02\x00\x00\xf0"]
NOZZLE_CHECK_BLOCK = [b"JX\x13\x00\x00\x00\x01\x01\x01\x08\x0cNozzle Check",
                      b"PP\x03\x00\x00\x03\x00", b"NC\x02\x00\x00\x00", b"\x1b\x00\x00\x00",
                      b"\r\n\x0c\x1b@", b"\x1b(R\x08\x00\x00REMOTE1", b"JX\x05\x00\x00\x00\x01\x01\x02"]


def info_request(section, offset):
    return (b"ex\x0c\x00\x01\x00\x00\x00\x36" + bytes([section, 0xFE, 0x00]) +
            offset.to_bytes(4, "little"))


class OperationsTest(unittest.TestCase):
    NAME = "Operations Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = update.Session(cls.NAME, "ops", modules=["k47_ops"])

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        k47_status.script(self.s.sim, [{"status": k47_status.IDLE}])
        for name in k47_ops.WRITES:
            self.ops({"cmd": "k47_answer", "command": name, "answer": "ok"})
        self.s.sim.clear()

    def ops(self, request):
        answer = k47_ops.command(self.s.sim, request)
        self.assertTrue(answer["ok"], answer)
        return answer

    def result(self, type_, args=None):
        reply = self.s.request(type_, args, id_=type_)
        self.assertEqual((reply["type"], reply["id"]), (type_, type_))
        return reply["result"]

    def commands(self, prefix):
        """The tunnelled D4 commands the printer received that start with prefix."""
        return [r["command"] for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def blocks(self, count):
        """The remote-mode blocks received as print jobs, once count are in."""
        update.base.wait_for(lambda: len(self.ops({"cmd": "k47_blocks"})["blocks"]) >= count)
        return [[bytes.fromhex(c) for c in b] for b in self.ops({"cmd": "k47_blocks"})["blocks"]]

    def test_settings_reach_the_printer_byte_for_byte(self):
        self.assertEqual(self.result("SetMediaFeed", FEED), OK)
        self.assertEqual(self.commands(b"ex\x10"), [FEED_REQUEST])
        # 59 bytes and a two-byte character: the character does not fit.
        name = "a" * 59 + "\u00e9"
        self.assertEqual(self.result("SetPrinterFriendlyName", {"friendlyName": name}), OK)
        self.assertEqual(self.commands(NAME_PREFIX),
                         [NAME_PREFIX + b"a" * 59 + b"\x00" + b"\x00"])

    def test_the_clock_reaches_an_idle_printer(self):
        self.s.read_status()
        self.assertEqual(self.result("SetTime", CLOCK), OK)
        self.assertEqual(self.commands(b"ti"), [CLOCK_REQUEST])
        for answer, expected in (("na", PRINTER_REPLY), ("busy", PRINTER_BUSY),
                                 ("silent", PRINTER_REPLY)):
            with self.subTest(answer=answer):
                self.ops({"cmd": "k47_answer", "command": "clock", "answer": answer})
                self.assertEqual(self.result("SetTime", CLOCK), expected)

    def test_a_refused_or_unanswered_setting_is_an_error(self):
        cases = [("feed", "SetMediaFeed", FEED),
                 ("name", "SetPrinterFriendlyName", {"friendlyName": "Hall 2"})]
        # "BUSY" is no answer of these commands.
        answers = [("na", PRINTER_REPLY), ("busy", PRINTER_REPLY), ("garbage", PRINTER_REPLY),
                   ("silent", PRINTER_REPLY), ("ok", OK)]
        for command, type_, args in cases:
            for answer, expected in answers:
                with self.subTest(command=command, answer=answer):
                    self.ops({"cmd": "k47_answer", "command": command, "answer": answer})
                    self.assertEqual(self.result(type_, args), expected)

    def test_bad_values_are_refused_without_asking_the_printer(self):
        cases = [("SetMediaFeed", dict(FEED, dataLength=0)),
                 ("SetMediaFeed", dict(FEED, no="3")),
                 ("SetMediaFeed", dict(FEED, printLength=2 ** 40)),
                 ("SetPrinterFriendlyName", {"friendlyName": 7}),
                 ("SetPrinterFriendlyName", {})]
        for type_, args in cases:
            with self.subTest(type_=type_, args=args):
                self.assertEqual(self.result(type_, args), BAD_ARGUMENTS)
        self.assertEqual(self.commands(b"ex\x10") + self.commands(b"ex\x43"), [])

    def test_bad_dates_are_refused_without_asking_the_printer(self):
        # Only an idle printer's clock values are looked at.
        self.s.read_status()
        cases = [dict(CLOCK, month=13), dict(CLOCK, day=29, month=2), dict(CLOCK, hour=24),
                 dict(CLOCK, second="30"), {}]
        for args in cases:
            with self.subTest(args=args):
                self.assertEqual(self.result("SetTime", args), BAD_ARGUMENTS)
        self.assertEqual(self.commands(b"ti"), [])

    def test_maintenance_jobs_on_an_idle_printer(self):
        self.s.read_status()
        before = len(self.blocks(0))
        self.assertEqual(self.result("CleanNozzle"), OK)
        self.assertEqual(self.result("CheckNozzle"), OK)
        self.assertEqual(self.blocks(before + 2)[before:], [CLEANING_BLOCK, NOZZLE_CHECK_BLOCK])

    def test_the_preheat_only_succeeds_on_an_ok_answer(self):
        self.assertEqual(self.result("PreheatHeater"), OK)
        self.assertEqual(self.commands(PREHEAT_REQUEST), [PREHEAT_REQUEST])
        self.ops({"cmd": "k47_answer", "command": "preheat", "answer": "na"})
        self.assertEqual(self.result("PreheatHeater"), INVALID_FORMAT)

    def test_a_printing_printer_takes_no_job_and_no_clock(self):
        self.s.read_status()
        k47_status.script(self.s.sim, [{"status": k47_status.PRINTING, "job": "poster"}])
        before = len(self.blocks(0))
        # The forced update before each maintenance command sees the job.
        for type_ in ("CleanNozzle", "CheckNozzle"):
            with self.subTest(type_=type_):
                self.assertEqual(self.result(type_), PRINTER_BUSY)
        self.assertEqual(len(self.blocks(0)), before)
        # The preheat runs whatever the printer does.
        self.assertEqual(self.result("PreheatHeater"), OK)
        # The clock has no update of its own: the last one saw the job.
        self.assertEqual(self.result("SetTime", CLOCK), PRINTER_BUSY)
        self.assertEqual(self.commands(b"ti"), [])

    def test_history_modes(self):
        cases = [({"history": "job"}, OK), ({"history": "monitoring"}, PRINTER_NOT_SUPPORTED),
                 ({"history": "Job"}, BAD_ARGUMENTS), ({"history": 1}, BAD_ARGUMENTS),
                 ({}, BAD_ARGUMENTS)]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.result("GetHistoryInfo", args), expected)


class PrinterInfoFileTest(unittest.TestCase):
    NAME = "Info File Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = update.Session(cls.NAME, "info", modules=["k47_ops"])
        cls.dir = tempfile.mkdtemp(prefix="verrin-info-")

    @classmethod
    def tearDownClass(cls):
        cls.s.close()
        shutil.rmtree(cls.dir)

    def gather(self, path):
        reply = self.s.request("GatherPrinterInfo", {"filepath": path}, id_="info")
        self.assertEqual(reply["args"], {})
        return reply["result"]

    def test_the_file_holds_both_sections_and_the_payload(self):
        first = bytes(range(256)) * 2 + b"tail"  # three chunks
        second = b"second section"
        k47_ops.command(self.s.sim, {"cmd": "k47_info",
                                     "sections": {"10": first.hex(), "20": second.hex()}})
        self.s.sim.clear()
        path = os.path.join(self.dir, "printer.info")
        before = time.localtime()
        self.assertEqual(self.gather(path), OK)
        after = time.localtime()
        asked = [r["command"] for r in self.s.sim.requests()
                 if r["target"] == "d4" and r["command"].startswith(b"ex\x0c")]
        self.assertEqual(asked, [info_request(0x10, 0), info_request(0x10, 254),
                                 info_request(0x10, 508), info_request(0x20, 0)])
        with open(path, "rb") as f:
            content = f.read()
        self.assertEqual(content[:-14], first + second)

        def payload(t):
            return bytes([(t.tm_year + 48) % 256, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
                          t.tm_sec]) + b"QDF22E0 "
        self.assertIn(content[-14:], (payload(before), payload(after)))

        # The same path again, or a link placed there, is never written.
        self.assertEqual(self.gather(path), FILE_ALREADY_EXISTS)
        link = os.path.join(self.dir, "link.info")
        os.symlink(os.path.join(self.dir, "elsewhere"), link)
        self.assertEqual(self.gather(link), FILE_ALREADY_EXISTS)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "elsewhere")))
        self.assertEqual(self.gather(os.path.join(self.dir, "no", "such.info")), WRITE_FILE)
        self.assertEqual(self.s.request("GatherPrinterInfo", {"filepath": 3})["result"],
                         BAD_ARGUMENTS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
