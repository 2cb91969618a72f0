"""End-to-end tests of VerrinAgent-H41: the program, the management-program
peer and a simulated H41 printer (127.0.0.5: h41_printer, the scripted
status of h41_status, the banks of h41_media, the maintenance answers of
h41_ops and the status sheet of h41_status_sheet) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/h41_e2e_test.py --program PATH
"""

import argparse
import base64
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_update_e2e_test as update  # noqa: E402
import h41_media  # noqa: E402
import h41_ops  # noqa: E402
import h41_status  # noqa: E402
from pio_err import OK, PRINTER_BUSY, PRINTER_NOT_SUPPORTED, PRINTER_REPLY  # noqa: E402

MODEL = "ZELKO VT-H4100 Series"
MODULES = ["h41_printer", "h41_status", "h41_media", "h41_ops", "h41_status_sheet"]

ERROR_INFO = b"ex\x06\x00\x01\x00\x00\x00\x40\x00"
CYCLE = (ERROR_INFO, h41_status.WARNING_INFO, h41_status.CARTRIDGE_INFO)
CLEANING = b"CH\x04\x00\x00\xf0\x00\x00"
NOZZLE_CHECK = (b"JX\x13\x00\x00\x00\x01\x01\x01\x08\x0cNozzle Check" + b"NC\x02\x00\x00\x00" +
                b"\x1b\x00\x00\x00" + b"\x1b(R\x08\x00\x00REMOTE1" +
                b"JX\x05\x00\x00\x00\x01\x01\x02")
REMOTE_ENTER = b"\x1b(R\x08\x00\x00REMOTE1"
REMOTE_EXIT = b"\x1b\x00\x00\x00"
CARTRIDGES = [4, 0, 1, 80, 100, 1, 2, 0, 100, 2, 3, 103, 100, 3, 4, 105, 100, 4, 5, 110, 100,
              5, 6, 115, 100]

BANK = {"BaseMedia": 2, "PlatenGap": 3, "DryTime": 4, "Tension": 5, "PaperSuction": 6,
        "RemoveSkew": 1, "AfterHeaterTemperature": 40, "RollSetting": 0,
        "PressureRollerLoad": 3, "MediaID": 0x12345678, "ColorShadingReduction": 0,
        "CarriageMovement": 1, "MediaName": "Banner",
        "MediaTable": base64.b64encode(b"\x01\x02\x03").decode()}
PARAMETERS = (b"\x01\x01\x02\x03\x01\x03\x04\x01\x04\x06\x01\x05\x07\x01\x06\x08\x01\x01"
              b"\x0b\x01\x28\x11\x01\x00\x14\x01\x03\x24\x04\x78\x56\x34\x12\x26\x01\x01"
              b"\x4a\x01\x00\x4b\x01\x01" + b"\x23\x3c" + b"Banner".ljust(60, b"\x00"))


def write(bank, mark, data):
    return (b"ex" + (8 + len(data)).to_bytes(2, "little") + b"\x00\x00\x00\x00\x1b\x00" +
            bytes([bank, mark]) + data)


class H41Test(unittest.TestCase):
    NAME = "H41 Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = update.Session(cls.NAME, "h41", model=MODEL, modules=MODULES)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        h41_status.script(self.s.sim, [{"status": h41_status.IDLE, "cartridges": CARTRIDGES}])
        h41_media.command(self.s.sim, {"cmd": "h41_media_clear_faults"})
        for name in h41_ops.WRITES:
            h41_ops.command(self.s.sim, {"cmd": "h41_answer", "command": name, "answer": "ok"})
        self.ready()
        self.s.sim.clear()

    def ready(self):
        """Has the agent read the idle printer (an earlier test may have
        left it offline)."""
        for _ in range(10):
            reply = self.s.request("GetStatus", {"cache": False}, id_="ready")
            if reply["args"].get("status") == "Ready":
                return
            time.sleep(0.5)
        self.fail("the agent did not read the idle printer: %r" % (reply,))

    def reply(self, type_, args=None):
        reply = self.s.request(type_, args, id_=type_)
        self.assertEqual((reply["type"], reply["id"]), (type_, type_))
        return reply

    def d4(self, wanted=None):
        commands = [r["command"] for r in self.s.sim.requests() if r["target"] == "d4"]
        return [c for c in commands if wanted is None or c in wanted]

    def data_files(self, count):
        """The data files of the print jobs, once count are complete."""
        complete = lambda: [j for j in self.s.sim.jobs() if j["complete"]]
        update.base.wait_for(lambda: len(complete()) >= count)
        return [bytes(j["data"]) for j in complete()]

    def test_each_update_asks_errors_warnings_and_cartridges_in_order(self):
        self.reply("GetStatus", {"cache": False})
        self.assertEqual(self.d4(CYCLE), list(CYCLE))
        self.s.sim.clear()
        # The opening of the printer reads the status; the update's read
        # fails.
        h41_status.script(self.s.sim, [{"status": h41_status.IDLE, "cartridges": CARTRIDGES,
                                        "reads_before_refusal": 1}])
        self.reply("GetStatus", {"cache": False})
        self.assertEqual(self.d4(CYCLE), list(CYCLE[1:]))

    def test_the_status_object_of_an_h41(self):
        h41_status.script(self.s.sim, [{"status": h41_status.IDLE, "cartridges": CARTRIDGES,
                                        "warning_info": [0, 0, 1], "tanks": [115],
                                        "heater": [0, 0, 40, True], "errors": [32]}])
        status = self.reply("GetStatus", {"cache": False})["args"]
        inks = status["inkInfo"]
        self.assertEqual([(i["colorName"], i["color"], i["capacity"]) for i in inks],
                         [(n, n + 1, 100) for n in range(6)])
        self.assertEqual([i["remain"] for i in inks], [80, 1, 103, 105, 110, 115])
        states = [{k for k, v in i["state"].items() if v} for i in inks]
        self.assertEqual(states, [{"low", "ok"}, {"end"}, {"plain", "nongenuine"},
                                  {"plain", "unknown"}, {"plain", "error"},
                                  {"plain", "initializer"}])
        self.assertEqual(len(status["tanks"]), 1)
        self.assertTrue(status["tanks"][0]["state"]["initializer"])
        self.assertEqual(status["heater"]["unit"], "c")
        self.assertEqual(status["heater"]["heaters"][0]["state"], "unknown")

    def test_a_change_of_the_cartridge_bytes_alone_is_notified(self):
        self.reply("GetStatus", {"cache": False})
        before = len(self.s.events("NotifyStatus"))
        lower = list(CARTRIDGES)
        lower[3] = 20
        h41_status.script(self.s.sim, [{"status": h41_status.IDLE, "cartridges": lower}])
        self.reply("GetStatus", {"cache": False})
        # A periodic update may publish the old status first; the change
        # must come in an event of its own.
        changed = lambda e: (e["args"].get("inkInfo") or [{}])[0].get("remain") == 20
        event = self.s.wait_event("NotifyStatus", changed, after=before)[3]
        self.assertEqual(event["args"]["inkInfo"][0]["remain"], 20)

    def test_cleaning_and_nozzle_check_are_print_jobs(self):
        before = len(self.data_files(0))
        self.assertEqual(self.reply("CleanNozzle")["result"], OK)
        self.assertEqual(self.reply("CheckNozzle")["result"], OK)
        files = self.data_files(before + 2)[before:]
        self.assertEqual(files[0], REMOTE_ENTER + CLEANING + REMOTE_EXIT)
        self.assertEqual(len(files[1]), 72)
        self.assertEqual(files[1], REMOTE_ENTER + NOZZLE_CHECK + REMOTE_EXIT)

    def test_preheat_answers(self):
        for answer, expected in (("ok", OK), ("na", PRINTER_REPLY), ("busy", PRINTER_BUSY)):
            with self.subTest(answer=answer):
                h41_ops.command(self.s.sim, {"cmd": "h41_answer", "command": "preheat",
                                             "answer": answer})
                self.assertEqual(self.reply("PreheatHeater")["result"], expected)

    def test_media_feed_is_not_supported_and_sends_nothing(self):
        self.s.sim.clear()
        reply = self.reply("SetMediaFeed", {"no": 3, "dataLength": 1000, "printLength": 999})
        self.assertEqual(reply["result"], PRINTER_NOT_SUPPORTED)
        self.assertEqual(self.d4([b"ex\x10\x00\x00\x00\x00\x00\x1b\x00\x03\x11"
                                  b"\xe8\x03\x00\x00\xe7\x03\x00\x00"]), [])
        self.assertFalse([c for c in self.d4() if c.startswith(b"ex\x10")])

    def test_set_media_sends_the_parameters_with_the_name_then_the_backup(self):
        self.assertEqual(self.reply("SetMedia", {"version": 1, "6": BANK})["result"], OK)
        writes = [c for c in self.d4() if h41_media.H41MediaBanks._classify(c)[0]
                  in ("write_parameters", "write_backup", "initialize")]
        self.assertEqual(writes, [write(6, 0x00, PARAMETERS), write(6, 0x80, b"\x01\x02\x03")])

    def test_a_refused_write_is_an_error(self):
        h41_media.command(self.s.sim, {"cmd": "h41_media_fault", "op": "write_parameters",
                                       "kind": "bare_na"})
        self.assertEqual(self.reply("SetMedia", {"7": BANK})["result"], PRINTER_REPLY)

    def test_the_status_sheet_asks_the_five_categories(self):
        reply = self.reply("GatherStatusSheet")
        self.assertEqual(reply["result"], OK)
        asked = [c[5] for c in self.d4() if c[:5] == b"ss\x02\x00\x01"]
        self.assertEqual(asked, [0x00, 0x01, 0x03, 0x04, 0x07])


class H41WithoutModelTest(unittest.TestCase):
    """A printer row without a model name: the family's sheet still."""

    @classmethod
    def setUpClass(cls):
        cls.s = update.Session("H41 Unnamed", "h41u", model="", modules=MODULES)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def test_the_status_sheet_asks_the_five_categories(self):
        self.s.sim.clear()
        reply = self.s.request("GatherStatusSheet", id_="sheet")
        self.assertEqual(reply["result"], OK)
        asked = [r["command"][5] for r in self.s.sim.requests()
                 if r["target"] == "d4" and r["command"][:5] == b"ss\x02\x00\x01"]
        self.assertEqual(asked, [0x00, 0x01, 0x03, 0x04, 0x07])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.append(args.program)
    update.base.PROGRAMS.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
