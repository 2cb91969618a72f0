"""End-to-end tests of VerrinAgent-K58: the real program, the
management-program peer and a simulated K58 (or K63) printer at 127.0.0.5
(k58_printer with k58_status's scripted status, k58_media's banks,
k58_status_sheet and k58_ops's maintenance answers) inside nsrun's
namespaces.

    nsrun /usr/bin/python3 tests/e2e/k58_agent_e2e_test.py --program PATH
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
import k58_media  # noqa: E402
import k58_status  # noqa: E402
from pio_err import BAD_ARGUMENTS, OK, PRINTER_REPLY  # noqa: E402

K58 = "ZELKO VT-K58000 Series"
K63 = "ZELKO VT-K63000 Series"
# Without k58_status: the session installs its scripted status (k47_status,
# which k58_status is) first, with the states it starts with.
MODULES = ["k58_printer", "k58_media", "k58_status_sheet", "k58_ops"]

MEDIA_LIST = b"ex\x08\x00\x01\x00\x00\x00\x1b\x00\x00\x5d"
CLEANING_K58 = b"CH\x02\x00\x00\xf0"
CLEANING_K63 = b"CH\x04\x00\x00\xf0\x00\x00"

# The printer's status for the golden status object: a heater that cannot
# be set, two tanks, the printer unit bits of head mode 1, reel and roll,
# and the records 49h and 52h.
STATE = {"status": k58_status.IDLE, "heater": [0, 0, 35, False], "tanks": [60, 105],
         "warnings": [16], "errors": [46],
         "ink_slots": [1, 1, 1, 1, 1, 1, 1, 0],
         "records": [[0x28, "088003"], [0x49, "011027"], [0x52, "00073412"]]}


def bank_reads(requests):
    """The bank reads (parameters and backup) among the requests."""
    reads = []
    for r in requests:
        c = r["command"]
        if r["target"] == "d4" and c and len(c) == 12 and c[:10] == MEDIA_LIST[:10] and \
                c != MEDIA_LIST:
            reads.append(c)
    return reads


def bank(count):
    members = {"BaseMedia": 1, "PlatenGap": 2, "Tension": 3, "PaperSuction": 4, "RemoveSkew": 5,
               "Heater": 6, "MediaFeedSpeed": 7, "DryFeed": 8, "PressureRollerLoad": 9,
               "PreventSticking": 10, "MediaID": 0x01020304, "Fan": 11, "DryAction": 12,
               "AdjustLimitTemperature": 13, "MediaName": "Vinyl"}
    for n in range(1, count + 1):
        members["DryTime%02d" % n] = n
        members["HeaterTemperature%02d" % n] = 40 + n
        members["WindingUpTension%02d" % n] = 20 + n
    return members


def parameter_write(bank_no, count):
    field = bytes([0x01, 1, 1, 0x03, 1, 2, 0x04, count]) + bytes(range(1, count + 1))
    field += bytes([0x06, 1, 3, 0x07, 1, 4, 0x08, 1, 5, 0x0C, count]) + \
        bytes(40 + n for n in range(1, count + 1))
    field += bytes([0x0D, 1, 6, 0x10, 1, 7, 0x12, 1, 8, 0x13, count]) + \
        bytes(20 + n for n in range(1, count + 1))
    field += bytes([0x14, 1, 9, 0x17, 1, 10, 0x24, 4, 4, 3, 2, 1, 0x26, 1, 1, 0x44, 1, 11,
                    0x45, 1, 12, 0x46, 1, 13])
    name = bytes([0x23, 0x3C]) + b"Vinyl".ljust(60, b"\x00")
    return (b"ex" + (8 + len(field) + len(name)).to_bytes(2, "little") +
            b"\x00\x00\x00\x00\x1b\x00" + bytes([bank_no, 0]) + field + name)


class K58Session(unittest.TestCase):
    NAME = "K58 Printer"
    MODEL = K58
    EXTRA = []

    @classmethod
    def setUpClass(cls):
        cls.s = update.Session(cls.NAME, "k58", model=cls.MODEL, states=[STATE],
                               modules=[MODULES[0]] + cls.EXTRA + MODULES[1:])

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def reply(self, type_, args=None):
        reply = self.s.request(type_, args, id_=type_)
        self.assertEqual((reply["type"], reply["id"]), (type_, type_))
        return reply

    def d4(self, prefix=b""):
        return [r["command"] for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def jobs(self, expected, timeout_s=10):
        deadline = time.monotonic() + timeout_s
        while True:
            blocks = [j["block"] for j in self.s.sim.jobs() if j["block"] is not None]
            if len(blocks) >= expected or time.monotonic() > deadline:
                return blocks
            time.sleep(0.05)


class K58Test(K58Session):
    def test_a_first_cycle_reads_every_bank_and_a_second_only_the_list(self):
        # The first update (forced by the request) finds no media list kept.
        self.s.read_status()
        first = bank_reads(self.s.sim.requests())
        self.assertEqual(len(first), 100)
        self.assertEqual(len(set(first)), 100)
        self.s.sim.clear()
        self.s.read_status()
        self.assertIn(MEDIA_LIST, self.d4())
        self.assertEqual(bank_reads(self.s.sim.requests()), [])

    def test_golden_status_object(self):
        self.s.read_status()
        status = self.reply("GetStatus", {"cache": False})["args"]
        self.assertEqual(status["status"], "Ready")
        self.assertEqual(status["heater"], {"unit": "c", "heaters": [
            {"name": None, "settingTemp": 0, "currentTemp": 35, "state": "settingDisable"}]})
        self.assertEqual(status["printerInfo"], {"PWEnabled": True, "headMode": 1,
                                                 "reelEnabled": True, "rollEnabled": True})
        self.assertEqual([ink["colorName"] for ink in status["inkInfo"]],
                         [8, 6, 4, 2, 7, 5, 3, 1])
        # Warning 16 is ink record 0, the list's last; slot 7 record 7, the first.
        self.assertTrue(status["inkInfo"][7]["state"]["low"])
        self.assertTrue(status["inkInfo"][0]["state"]["standby"])
        self.assertFalse(status["inkInfo"][1]["state"]["standby"])
        self.assertEqual(len(status["tanks"]), 2)
        self.assertTrue(all(t["state"]["end"] for t in status["tanks"]))
        self.assertTrue(status["tanks"][1]["state"]["unknown"])
        self.assertEqual(status["error"], [46])
        self.assertEqual(status["info"], [])

    def test_ink_slot_states_stay_when_the_query_is_not_answered(self):
        k58_status.script(self.s.sim, [dict(STATE, ink_slots=[0, 1, 1, 1, 1, 1, 1, 1])])
        self.s.read_status()
        status = self.reply("GetStatus", {"cache": False})["args"]
        self.assertTrue(status["inkInfo"][7]["state"]["standby"])
        k58_status.script(self.s.sim, [dict(STATE, ink_slots=None, warnings=[17])])
        self.s.sim.clear()
        status = self.reply("GetStatus", {"cache": False})["args"]
        self.assertIn(k58_status.INK_SLOT_STATE, self.d4())
        self.assertTrue(status["inkInfo"][3]["state"]["low"], "a new status was read")
        self.assertTrue(status["inkInfo"][7]["state"]["standby"])
        self.assertFalse(status["inkInfo"][0]["state"]["standby"])
        k58_status.script(self.s.sim, [STATE])

    def test_clean_nozzle_is_one_snmp_request(self):
        self.s.read_status()
        self.s.sim.clear()
        before = len(self.jobs(0, 0))
        self.assertEqual(self.reply("CleanNozzle")["result"], OK)
        blocks = [r["command"][4:] for r in self.s.sim.requests() if r["target"] == "remote"]
        self.assertEqual(blocks, [CLEANING_K58])
        self.assertEqual(len(self.jobs(0, 0)), before)

    def test_set_media_with_a_copy_writes_its_bytes_in_order(self):
        self.s.read_status()
        self.s.sim.clear()
        request = {"version": 1,
                   "4": dict(bank(11), sourceAdjustData=9,
                             MediaTable=base64.b64encode(b"\x05\x06").decode())}
        self.assertEqual(self.reply("SetMedia", request)["result"], OK)
        writes = [c for c in self.d4(b"ex") if k58_media.K58MediaBanks._classify(c)[0]
                  in ("copy", "write_parameters", "write_backup")]
        self.assertEqual(writes, [
            b"ex\x08\x00\x00\x00\x00\x00\x1b\x10\x09\x04",
            parameter_write(4, 11),
            b"ex\x0a\x00\x00\x00\x00\x00\x1b\x00\x04\x80\x05\x06"])
        self.assertEqual(len(writes[1]), 161)

    def test_a_refused_write_is_a_printer_reply(self):
        self.s.read_status()
        k58_media.command(self.s.sim, {"cmd": "k58_media_fault", "op": "write_parameters",
                                       "kind": "na"})
        self.assertEqual(self.reply("SetMedia", {"5": bank(11)})["result"], PRINTER_REPLY)
        k58_media.command(self.s.sim, {"cmd": "k58_media_clear_faults"})
        self.assertEqual(self.reply("SetMedia", {"5": dict(bank(11), Fan="x")})["result"],
                         BAD_ARGUMENTS)

    def test_status_sheet_asks_seven_categories_in_order(self):
        self.s.sim.clear()
        reply = self.reply("GatherStatusSheet")
        self.assertEqual(reply["result"], OK)
        self.assertEqual(sorted(reply["args"]), ["00h", "01h", "03h", "04h", "05h", "06h", "07h"])
        asked = [c[-1] for c in self.d4(b"ss\x02\x00\x01")]
        self.assertEqual(asked, [0, 1, 3, 4, 5, 6, 7])
        self.assertEqual(reply["args"]["04h"]["04h"]["value"], [7, 8, 5, 6, 3, 4, 1, 2])


class K63Test(K58Session):
    NAME = "K63 Printer"
    MODEL = K63
    EXTRA = ["k58_k63"]

    def test_clean_nozzle_is_a_print_job_with_the_extended_command(self):
        self.s.read_status()
        before = len(self.jobs(0, 0))
        self.assertEqual(self.reply("CleanNozzle")["result"], OK)
        self.assertEqual(self.jobs(before + 1)[before:], [CLEANING_K63])

    def test_set_media_writes_nine_numbered_values(self):
        self.s.read_status()
        self.s.sim.clear()
        self.assertEqual(self.reply("SetMedia", {"3": bank(9)})["result"], OK)
        writes = [c for c in self.d4(b"ex")
                  if k58_media.K58MediaBanks._classify(c)[0] == "write_parameters"]
        self.assertEqual(writes, [parameter_write(3, 9)])
        self.assertEqual(len(writes[0]), 155)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
