"""End-to-end tests of VerrinAgent-K27: the program, the management-program
peer and a simulated K27 printer (127.0.0.5: k27_printer, k27_status,
k27_media, k27_ops and k27_status_sheet) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/k27_agent_e2e_test.py --program PATH
"""

import argparse
import base64
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import agent_update_e2e_test as update  # noqa: E402
import k27_media  # noqa: E402
import k27_printer  # noqa: E402
import k27_status  # noqa: E402
import k27_status_sheet  # noqa: E402
import k47_ops  # noqa: E402
import mgmt_db  # noqa: E402
import mgmt_peer  # noqa: E402
import printer_sim  # noqa: E402
from pio_err import (BAD_ARGUMENTS, OK, PRINTER_NOT_SUPPORTED,  # noqa: E402
                     PRINTER_REPLY)

MODEL = "ZELKO VT-K2700 Series"
MODULES = ["k27_printer", "k27_status", "k27_media", "k27_ops", "k27_status_sheet"]
PREHEAT = b"ex\x06\x00\x00\x00\x00\x00\x39\x00"
SHEET_REQUEST = b"ss\x02\x00\x01"


class K27Session(update.Session):
    """A printers row of a K27 model, the simulated K27 and one agent."""

    def __init__(self, name, identity, model=MODEL, printer=k27_printer.MODEL,
                 device_id=None):
        self.name = name
        self.db = update.database()
        mgmt_db.insert_lan_printer(self.db, name, update.SERIAL, model, update.PRINTER_ADDRESS,
                                   alias="kept")
        self.sim = self.peer = self.agent = None
        try:
            self.sim = printer_sim.PrinterSim(update.PRINTER_ADDRESS)
            for module in MODULES:
                printer_sim.install_module(self.sim, module)
            k27_printer.identify(self.sim, printer)
            if device_id is not None:
                self.sim.set_field("device_id", device_id)
                self.sim.set_d4(printer_sim.DEVICE_ID_COMMAND,
                                printer_sim.DEVICE_ID_HEADER + device_id)
            self.sim.start()
            self.peer = mgmt_peer.ManagementPeer()
            self.agent = base.Agent(update.PROGRAM[0], name.replace(" ", "%20"), "0", identity)
            self.identity = self.peer.wait_announcement(timeout_s=60)
            self.connect_publisher()
        except BaseException:
            self.close()
            raise


def write(bank, mark, data):
    return (b"ex" + (8 + len(data)).to_bytes(2, "little") + b"\x00\x00\x00\x00\x1b\x00" +
            bytes([bank, mark]) + data)


BANK = {"BaseMedia": 2, "PlatenGap": 3, "DryTime": 4, "DryTimeforPage": 300, "Tension": 5,
        "PaperSuction": 6, "RemoveSkew": 1, "WindingUpTension": 2, "PreventSticking": 0,
        "MediaID": 70000, "ColorShadingReduction": 1, "MediaName": "Banner",
        "MediaTable": base64.b64encode(b"\x01\x02\x03").decode()}
PARAMETERS = (b"\x01\x01\x02\x03\x01\x03\x04\x01\x04\x05\x02\x2c\x01\x06\x01\x05\x07\x01\x06"
              b"\x08\x01\x01\x13\x01\x02\x17\x01\x00\x24\x04\x70\x11\x01\x00\x26\x01\x01"
              b"\x4a\x01\x01")
NAME_FIELD = b"\x23\x3c" + b"Banner".ljust(60, b"\x00")


def ink_state(**set_bits):
    state = {bit: False for bit in ("low", "end", "unlock", "unknown", "error", "cleaning",
                                    "plain", "low2", "standby", "nongenuine", "initializer")}
    state.update(set_bits)
    state["ok"] = not any(state[b] for b in ("end", "unlock", "unknown", "error",
                                             "nongenuine", "initializer"))
    return state


class K27AgentTest(unittest.TestCase):
    NAME = "K27 Printer"

    @classmethod
    def setUpClass(cls):
        cls.s = K27Session(cls.NAME, "k27")
        cls.dir = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)
        cls.s.close()

    def setUp(self):
        k27_status.script(self.s.sim, [{}])
        self.media({"cmd": "k27_media_clear_faults"})
        self.s.sim.clear()

    def media(self, request):
        answer = k27_media.command(self.s.sim, request)
        self.assertTrue(answer["ok"], answer)
        return answer

    def reply(self, type_, args=None):
        reply = self.s.request(type_, args, id_=type_)
        self.assertEqual((reply["type"], reply["id"]), (type_, type_))
        return reply

    def commands(self, prefix=b"ex"):
        return [r["command"] for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def media_writes(self):
        writes = ("write_parameters", "write_backup", "initialize", "select")
        return [c for c in self.commands() if k27_media.K27Banks._classify(c)[0] in writes]

    def read_banks(self):
        for _ in range(3):
            reply = self.s.request("GetMediaInfo", {"no": [1], "cache": False}, id_="banks")
            if reply["result"] == OK and reply["args"].get("1") is not None:
                return
        self.fail("the update cycle did not read the media banks")

    def test_status_object_is_the_k27_form(self):
        k27_status.script(self.s.sim, [{
            "inks": [[1, 1, 80, 70], [2, 2, 0, 70], [3, 3, 105, 70], [4, 4, 3, 70],
                     [5, 5, 103, 70], [6, 6, 97, 70]],
            "warnings": [21, 32], "tanks": [60], "heater": [0, 40, 38, True]}])
        before = len(self.s.events("NotifyStatus"))
        self.assertEqual(self.reply("StartPrinter")["result"], OK)
        # An update in flight may still publish the state before the script.
        event = self.s.wait_event("NotifyStatus",
                                  lambda e: e["args"].get("warning") == [21, 32],
                                  after=before, timeout_s=60)[3]
        status = event["args"]
        self.assertEqual(sorted(status), sorted([
            "statusRaw", "status", "error", "warning", "info", "inkInfo", "tanks",
            "replacements", "jobName", "cleaningInfo", "noticeCleaningInfo", "inputPath",
            "printerInfo", "mechaParam", "utc"]))
        self.assertEqual(status["statusRaw"], 4)
        self.assertEqual((status["error"], status["warning"], status["info"]), ([], [21, 32], []))
        self.assertEqual(status["inkInfo"], [
            {"color": 1, "colorName": 1, "remain": 80, "capacity": 70, "state": ink_state()},
            {"color": 2, "colorName": 2, "remain": 1, "capacity": 70, "state": ink_state(end=True)},
            {"color": 3, "colorName": 3, "remain": 105, "capacity": 70,
             "state": ink_state(plain=True, unknown=True)},
            {"color": 4, "colorName": 4, "remain": 1, "capacity": 70, "state": ink_state()},
            {"color": 5, "colorName": 5, "remain": 103, "capacity": 70,
             "state": ink_state(plain=True, nongenuine=True)},
            {"color": 6, "colorName": 6, "remain": 100, "capacity": 70,
             "state": ink_state(low=True)},
        ])
        self.assertEqual(status["tanks"], [{"remain": 60, "name": None,
                                            "state": ink_state(low=True)}])
        self.assertEqual((status["replacements"], status["jobName"], status["cleaningInfo"]),
                         ([], None, None))
        self.assertEqual(status["inputPath"]["current"], 0)
        self.assertEqual(status["inputPath"]["paths"][0]["media"]["id"], 1)
        self.assertEqual(status["inputPath"]["paths"][0]["size"], {"unit": "0.1mm", "w": 16200})
        self.assertEqual(status["printerInfo"], {"PWEnabled": False})

        answered = self.reply("GetStatus")
        self.assertEqual(answered["result"], OK)
        self.assertNotIn("heater", answered["args"])
        self.assertEqual(answered["args"]["inkInfo"], status["inkInfo"])

    def test_four_inks_and_a_bad_ink_record(self):
        k27_status.script(self.s.sim, [{}])
        self.s.read_status()
        self.assertEqual(len(self.reply("GetStatus", {"cache": False})["args"]["inkInfo"]), 4)
        # Entry size 7: the record is unusable, never read past.
        k27_status.script(self.s.sim, [{"ink_record": "07" + "32" * 42}])
        status = self.reply("GetStatus", {"cache": False})["args"]
        self.assertEqual(status["inkInfo"], [])
        self.assertEqual(status["status"], "Ready")

    def test_all_banks_are_answered_and_a_bank_beyond_ten_is_refused(self):
        self.read_banks()
        everything = self.reply("GetMediaInfo", {"no": "all"})
        self.assertEqual(everything["result"], OK)
        self.assertEqual(sorted(k for k in everything["args"] if k.isdigit()),
                         sorted(str(n) for n in range(1, 11)))
        self.assertEqual(everything["args"]["3"]["MediaName"], "Bank 03")
        self.assertEqual(everything["args"]["3"]["DryTimeforPage"], 300)
        self.assertEqual(everything["args"]["3"]["MediaID"], 0x1003)
        for no in ([11], [0], [3, 259], ["3"], "ALL"):
            with self.subTest(no=no):
                self.assertEqual(self.reply("GetMediaInfo", {"no": no})["result"], BAD_ARGUMENTS)

    def test_a_bank_change_is_notified_for_that_bank_only(self):
        self.read_banks()
        # The first reading's notice of every bank may still be on its way.
        self.s.wait_event("NotifyMedia", lambda e: len(e["args"].get("media", [])) == 10)
        before = len(self.s.events("NotifyMedia"))
        self.media({"cmd": "k27_media_bank", "bank": 7, "items": {"23": b"Film".hex()}})
        self.read_banks()
        event = self.s.wait_event("NotifyMedia", lambda e: 7 in e["args"].get("media", []),
                                  after=before)[3]
        self.assertEqual(event["args"]["media"], [7])
        self.assertEqual(self.reply("GetMediaInfo", {"no": [7]})["args"]["7"]["MediaName"],
                         "Film")

    def test_default_media_are_base_media_one_two_and_four(self):
        reply = self.reply("GetDefaultMediaInfo", {"baseMedia": "all"})
        self.assertEqual(reply["result"], OK)
        self.assertEqual(sorted(reply["args"]), ["1", "2", "4"])
        self.assertEqual(reply["args"]["4"]["BaseMedia"], 4)
        self.assertEqual(reply["args"]["4"]["PlatenGap"], 4)
        self.assertEqual(reply["args"]["4"]["DryTimeforPage"], 16)

    def test_set_media_writes_backup_then_parameters_with_the_name(self):
        self.s.read_status()
        self.assertEqual(self.reply("SetMedia", {"version": 1, "6": BANK})["result"], OK)
        self.assertEqual(self.media_writes(),
                         [write(6, 0x80, b"\x01\x02\x03"), write(6, 0x00, PARAMETERS + NAME_FIELD)])
        bank = self.media({"cmd": "k27_media"})["banks"]["6"]
        self.assertEqual(bytes.fromhex(bank["items"]["23"]), b"Banner")
        # Backup data is a text: with another value the bank is written without it.
        self.s.sim.clear()
        self.assertEqual(self.reply("SetMedia", {"6": dict(BANK, MediaTable=5)})["result"], OK)
        self.assertEqual(self.media_writes(), [write(6, 0x00, PARAMETERS + NAME_FIELD)])

    def test_refused_or_bad_set_media_is_an_error(self):
        self.s.read_status()
        for kind, expected in (("bare_na", PRINTER_REPLY), ("busy", PRINTER_REPLY),
                               ("malformed", PRINTER_REPLY)):
            with self.subTest(kind=kind):
                self.media({"cmd": "k27_media_fault", "op": "write_parameters", "kind": kind})
                self.assertEqual(self.reply("SetMedia", {"7": BANK})["result"], expected)
        self.media({"cmd": "k27_media_clear_faults"})
        self.s.sim.clear()
        for args in ({"11": BANK}, {"2": dict(BANK, PlatenGap=256)},
                     {"2": dict(BANK, MediaTable="not base64!")},
                     {"2": {k: v for k, v in BANK.items() if k != "MediaName"}}):
            with self.subTest(args=str(args)[:50]):
                self.assertEqual(self.reply("SetMedia", args)["result"], BAD_ARGUMENTS)
        self.assertEqual(self.media_writes(), [])

    def test_preheat_is_not_supported_and_sends_nothing(self):
        self.s.read_status()
        self.s.sim.clear()
        self.assertEqual(self.reply("PreheatHeater")["result"], PRINTER_NOT_SUPPORTED)
        self.assertEqual(self.commands(PREHEAT), [])

    def test_printer_information_is_one_section_and_the_payload(self):
        section = bytes(range(256)) * 2 + b"tail"  # three chunks
        k47_ops.command(self.s.sim, {"cmd": "k47_info", "sections": {"10": section.hex(),
                                                                     "20": "aa"}})
        path = os.path.join(self.dir, "printer.info")
        self.assertEqual(self.reply("GatherPrinterInfo", {"filepath": path})["result"], OK)
        with open(path, "rb") as f:
            content = f.read()
        self.assertEqual(content[:-14], section)
        self.assertEqual(content[-8:], b"QDF22E0 ")
        self.assertEqual(self.reply("GatherPrinterInfo", {"filepath": path})["result"], -5)

    def test_status_sheet_of_the_k2700_in_stored_order(self):
        reply = self.reply("GatherStatusSheet")
        self.assertEqual(reply["result"], OK)
        self.assertEqual(sorted(reply["args"]), ["00h", "01h", "03h", "04h", "07h"])
        self.assertEqual(reply["args"]["04h"]["02h"]["value"],
                         ["%02d" % n * 6 for n in range(6)])
        self.assertEqual(reply["args"]["04h"]["07h"]["value"], 5)


class SheetOrderTest(unittest.TestCase):
    """Each K27H ink set renders its category 04h arrays in its own order;
    a printer without a model name has no sheet."""

    CASES = [("ZELKO VT-K2700H Series FpFy", [2, 3, 4, 5, 1, 0]),
             ("ZELKO VT-K2700H Series LcLm", [2, 3, 4, 5, 1, 0]),
             ("ZELKO VT-K2700H Series OrVi", [2, 3, 4, 5, 0, 1])]

    def test_each_model_name_gets_its_sheet(self):
        for model, order in self.CASES:
            with self.subTest(model=model):
                s = K27Session("Sheet " + model[-4:], "sheet", model=model,
                               printer=model[len("ZELKO "):].encode())
                try:
                    reply = s.request("GatherStatusSheet", id_="sheet")
                    self.assertEqual(reply["result"], OK)
                    self.assertEqual(reply["args"]["04h"]["02h"]["value"],
                                     ["%02d" % n * 6 for n in order])
                finally:
                    s.close()

    def test_a_printer_without_a_model_name_has_no_sheet(self):
        s = K27Session("Sheet Unnamed", "unnamed", model="",
                       device_id=b"MFG:ZELKO;CMD:ESCPL2,BDC,D4;CLS:PRINTER;")
        try:
            s.sim.clear()
            reply = s.request("GatherStatusSheet", id_="sheet")
            self.assertEqual((reply["result"], reply["args"]), (PRINTER_NOT_SUPPORTED, {}))
            self.assertEqual([r for r in s.sim.requests()
                              if r["target"] == "d4" and r["command"].startswith(SHEET_REQUEST)],
                             [])
        finally:
            s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.extend(args.program)
    base.PROGRAMS.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
