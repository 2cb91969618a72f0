"""Checks of the simulated H41 printer's own answers, on a free loopback
port."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import h41_media  # noqa: E402
import h41_status  # noqa: E402
import printer_sim  # noqa: E402
from k47_status_test import d4, records  # noqa: E402
from printer_sim_test import ask  # noqa: E402

HEADER = printer_sim.ANSWER_HEADER
END = printer_sim.REPLY_END


class H41PrinterTest(unittest.TestCase):
    def setUp(self):
        self.sim = printer_sim.PrinterSim("127.0.0.1", 0, 0)
        for module in ("h41_printer", "h41_status", "h41_media"):
            printer_sim.install_module(self.sim, module)
        self.sim.start()

    def tearDown(self):
        self.sim.stop()

    def test_queries_answer_their_field_or_refuse(self):
        h41_status.script(self.sim, [{"warning_info": [0, 0, 3], "cartridges": [1, 9]},
                                     {"warning_info": None, "cartridges": None}])
        self.assertEqual(d4(self.sim, h41_status.WARNING_INFO),
                         HEADER + b"ex:\x03\x00\x00\x00\x03" + END)
        self.assertEqual(d4(self.sim, h41_status.CARTRIDGE_INFO),
                         HEADER + b"ex:\x02\x00\x01\x09" + END)
        h41_status.step(self.sim)
        for query in (h41_status.WARNING_INFO, h41_status.CARTRIDGE_INFO):
            self.assertEqual(d4(self.sim, query), b"ex:NA" + END)

    def test_status_has_a_long_media_record_and_no_ink_record(self):
        found = dict(records(ask(self.sim, printer_sim.OID_STATUS)))
        self.assertEqual(len(found[0x3F]), 15)
        self.assertNotIn(0x0F, found)

    def test_reads_after_the_allowed_ones_are_refused(self):
        h41_status.script(self.sim, [{"reads_before_refusal": 1}])
        printer = self.sim.k47_status
        self.assertIsNot(printer.status(), printer_sim.REFUSE)
        self.assertIs(printer.status(), printer_sim.REFUSE)
        h41_status.script(self.sim, [{}])
        self.assertIsNot(printer.status(), printer_sim.REFUSE)

    def test_media_list_of_fifty_and_default_blocks_of_thirty(self):
        answer = d4(self.sim, b"ex\x08\x00\x01\x00\x00\x00\x1b\x00\x00\x5d")
        self.assertEqual(answer[:17], HEADER + b"ex:\x00\x00\x5d\x32\x00")
        self.assertEqual(len(answer), 17 + 50 + 2)
        default = d4(self.sim, b"ex\x07\x00\x01\x00\x00\x00\x36\x11\x02")
        self.assertEqual(default[:16], HEADER + b"ex:\x11\x02\x1e\x00")
        self.assertEqual(len(default), 16 + 30 + 2)
        refused = d4(self.sim, b"ex\x07\x00\x01\x00\x00\x00\x36\x11\x03")
        self.assertEqual(refused, HEADER + b"ex:\x11\x03\x00\x00NA" + END)

    def test_a_reset_bank_gets_its_h41_items_back(self):
        bank = h41_media.first_bank_items(4)
        h41_media.command(self.sim, {"cmd": "h41_media_bank", "bank": 4, "remove": ["4b"]})
        self.assertEqual(d4(self.sim, b"ex\x07\x00\x00\x00\x00\x00\x1e\x00\x84"), b"ex:OK" + END)
        items = h41_media.command(self.sim, {"cmd": "h41_media"})["banks"]["4"]["items"]
        self.assertEqual({int(k, 16): bytes.fromhex(v) for k, v in items.items()}, bank)


if __name__ == "__main__":
    unittest.main(verbosity=2)
