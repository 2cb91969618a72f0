"""End-to-end test of "GatherStatusSheet": VerrinAgent-K47 asks a simulated
LAN printer (tests/sim/k47_status_sheet.py on 127.0.0.5) for its status
sheet, with the management-program peer on the fixed ports.

Runs inside nsrun's namespaces:

    nsrun /usr/bin/python3 tests/e2e/status_sheet_e2e_test.py --program PATH
"""

import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import agent_e2e_test as base  # noqa: E402
import k47_printer  # noqa: E402
import mgmt_db  # noqa: E402
import printer_sim  # noqa: E402
from pio_err import PRINTER_NOT_SUPPORTED, PRINTER_REPLY  # noqa: E402

ADDRESS = "127.0.0.5"
SERIAL = "SIM0000001"

FAMILY_CATEGORIES = ["00h", "01h", "03h", "04h", "07h"]


def sheet_requests(sim):
    """The categories the printer was asked for, in order."""
    return ["%02Xh" % r["command"][5] for r in sim.requests()
            if r["target"] == "d4" and r["command"][:5] == b"ss\x02\x00\x01"]


class Session(base.AgentSession):
    """One agent for a printers row of model, its simulated printer and the peer."""

    SERIAL = SERIAL
    MODEL = None  # the row's
    PRINTER = k47_printer.MODEL  # the model in the printer's device ID
    DEVICE_ID = None  # or a device ID of its own

    @classmethod
    def setUpClass(cls):
        cls.database = mgmt_db.create(base.WORKING_DIR)
        mgmt_db.insert_lan_printer(cls.database, cls.NAME, SERIAL, cls.MODEL, ADDRESS)
        cls.sim = printer_sim.PrinterSim(ADDRESS)
        k47_printer.identify(cls.sim, cls.PRINTER)
        if cls.DEVICE_ID is not None:
            cls.sim.set_field("device_id", cls.DEVICE_ID)
            cls.sim.set_d4(printer_sim.DEVICE_ID_COMMAND,
                           printer_sim.DEVICE_ID_HEADER + cls.DEVICE_ID)
        cls.sheet = printer_sim.install_module(cls.sim, "k47_status_sheet")
        cls.sim.start()
        cls.start_agent(cls.NAME.replace(" ", "%20"), "sheet")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.stop_agent()
        finally:
            cls.sim.stop()
            os.unlink(cls.database)

    def setUp(self):
        self.sim.clear()
        self.sim.clear_faults()
        self.sheet.command(self.sim, {"cmd": "status_sheet_reset"})

    def gather(self):
        body = {"type": "GatherStatusSheet", "args": {}, "id": "sheet",
                "device": {"printerID": {"serial": self.SERIAL, "name": "ignored"}}}
        envelope = self.peer.request(self.identity, {"request": body})
        return self.peer.reply_for(envelope, timeout_s=30).json()["reply"]

    def script(self, category, *answers):
        self.sheet.command(self.sim, {"cmd": "status_sheet", "category": category,
                                      "answers": list(answers)})


class K4700Test(Session, unittest.TestCase):
    NAME = "Sheet Printer"
    MODEL = "ZELKO VT-K4700 Series"

    def test_every_category_comes_back_decoded(self):
        reply = self.gather()
        self.assertEqual((reply["result"], reply["id"]), (0, "sheet"))
        sheet = reply["args"]
        self.assertEqual(sorted(sheet), FAMILY_CATEGORIES)
        self.assertEqual(sheet_requests(self.sim), FAMILY_CATEGORIES)
        self.assertEqual(sheet["00h"]["01h"], {"rawValue": "18051F0D2D00",
                                               "value": "240531134500"})
        self.assertEqual(sheet["00h"]["07h"]["value"], "192.168.001.010")
        self.assertEqual(sheet["01h"]["01h"]["value"], 4660)
        self.assertEqual(sheet["01h"]["51h"]["value"], -2)
        self.assertEqual(sheet["04h"]["01h"]["value"], ["CLEANING", "NOZZLE"])

    def test_a_refused_and_a_cut_category_are_left_out(self):
        self.script(0x01, {"kind": "na"})
        self.script(0x04, {"kind": "truncated", "items": "060105"})
        reply = self.gather()
        self.assertEqual(reply["result"], 0)
        self.assertEqual(sorted(reply["args"]), ["00h", "03h", "07h"])
        self.assertTrue(any(m.startswith("Parse error ReplyResult NA. Request: ")
                            for m in base.message_lines(self.NAME)))

    def test_text_that_is_not_utf8_arrives_as_valid_text(self):
        self.script(0x00, {"kind": "items", "items": (b"\x02\x05VT\xe9K4").hex()})
        reply = self.gather()
        self.assertEqual(reply["result"], 0)
        self.assertEqual(reply["args"]["00h"]["02h"], {"rawValue": "5654E94B34",
                                                       "value": "VT?K4"})

    def test_a_printer_that_never_answers_fails(self):
        # The agent learns the model from the printer's device ID first.
        self.assertEqual(self.gather()["result"], 0)
        self.sim.fault("d4", "drop")
        reply = self.gather()
        self.assertEqual((reply["result"], reply["args"]), (PRINTER_REPLY, {}))


class D4700Test(Session, unittest.TestCase):
    NAME = "D47 Printer"
    MODEL = "ZELKO VT-D4700 Series"
    PRINTER = b"VT-D4700 Series"

    def test_items_without_a_descriptor_keep_their_bytes(self):
        reply = self.gather()
        self.assertEqual(reply["result"], 0)
        self.assertEqual(reply["args"]["01h"]["4Eh"], {"rawValue": "07", "value": None})
        self.assertEqual(reply["args"]["01h"]["50h"], {"rawValue": "02", "value": None})


class UnknownModelTest(Session, unittest.TestCase):
    """Neither the row nor the printer names a model: the program serves the
    printer, but no status sheet fits it."""

    NAME = "Unknown Printer"
    MODEL = ""
    DEVICE_ID = b"MFG:ZELKO;CMD:ESCPL2,BDC,D4;CLS:PRINTER;"

    def test_a_model_without_a_sheet_is_not_supported(self):
        reply = self.gather()
        self.assertEqual((reply["result"], reply["args"]), (PRINTER_NOT_SUPPORTED, {}))
        self.assertEqual(sheet_requests(self.sim), [])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args, rest = parser.parse_known_args()
    base.PROGRAMS.append(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
