"""End-to-end tests of the media commands: VerrinAgent-K47, the
management-program peer and a simulated K47 printer (127.0.0.5: the scripted
status of k47_status and the media banks of k47_media) inside nsrun's
namespaces.

    nsrun /usr/bin/python3 tests/e2e/media_e2e_test.py --program PATH
"""

import argparse
import base64
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sim"))
import agent_update_e2e_test as update  # noqa: E402
import k47_media  # noqa: E402
import k47_status  # noqa: E402
from pio_err import BAD_ARGUMENTS, OK, PRINTER_BUSY, PRINTER_REPLY  # noqa: E402


def write(bank, mark, data):
    return (b"ex" + (8 + len(data)).to_bytes(2, "little") + b"\x00\x00\x00\x00\x1b\x00" +
            bytes([bank, mark]) + data)


BANK = {"BaseMedia": 2, "PlatenGap": 3, "DryTime": 4, "Tension": 5, "PaperSuction": 6,
        "RemoveSkew": 1, "AfterHeaterTemperature": 40, "MediaFeedSpeed": 7, "RollSetting": 0,
        "DryFeed": 1, "WindingUpTension": 2, "AvoidRubbing": 4660, "PreventSticking": 0,
        "MediaName": "Banner", "MediaID": 0x12345678, "CarriageMovement": 1,
        "ColorShadingReduction": 0, "BlankAreaFeed": 1, "PrintMultipleLayers": 0,
        "PressureRollerLoad": 3, "MediaTable": base64.b64encode(b"\x01\x02\x03").decode()}
PARAMETERS = (b"\x01\x01\x02\x03\x01\x03\x04\x01\x04\x06\x01\x05\x07\x01\x06\x08\x01\x01"
              b"\x0b\x01\x28\x10\x01\x07\x11\x01\x00\x12\x01\x01\x13\x01\x02\x15\x02\x34\x12"
              b"\x17\x01\x00\x23\x06Banner\x24\x04\x78\x56\x34\x12\x26\x01\x01\x4b\x01\x01"
              b"\x4a\x01\x00\x4e\x01\x01\x4f\x01\x00")


class MediaTest(unittest.TestCase):
    NAME = "Media Printer"

    @classmethod
    def setUpClass(cls):
        # k47_media's banks answer the media list before k47_status does.
        cls.s = update.Session(cls.NAME, "media", modules=["k47_media"])

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        k47_status.script(self.s.sim, [{"status": k47_status.IDLE}])
        self.media({"cmd": "k47_media_clear_faults"})
        self.s.sim.clear()

    def media(self, request):
        answer = k47_media.command(self.s.sim, request)
        self.assertTrue(answer["ok"], answer)
        return answer

    def reply(self, type_, args=None):
        reply = self.s.request(type_, args, id_=type_)
        self.assertEqual((reply["type"], reply["id"]), (type_, type_))
        return reply

    def commands(self, prefix=b"ex"):
        return [r["command"] for r in self.s.sim.requests()
                if r["target"] == "d4" and r["command"].startswith(prefix)]

    def media_commands(self):
        """The printer's media writes and selections (the update cycle only
        reads)."""
        writes = ("write_parameters", "write_backup", "initialize", "select")
        return [c for c in self.commands() if k47_media.MediaBanks._classify(c)[0] in writes]

    def read_banks(self):
        """Lets the update cycle read the banks."""
        for _ in range(3):
            reply = self.s.request("GetMediaInfo", {"no": [1], "cache": False}, id_="banks")
            if reply["result"] == OK and reply["args"].get("1") is not None:
                return
        self.fail("the update cycle did not read the media banks")

    def test_default_media_are_read_once_and_then_cached(self):
        reply = self.reply("GetDefaultMediaInfo", {"baseMedia": "all"})
        self.assertEqual(reply["result"], OK)
        self.assertEqual(sorted(reply["args"]), ["1", "2", "3"])
        self.assertEqual(reply["args"]["2"]["BaseMedia"], 2)
        self.assertEqual(reply["args"]["2"]["AvoidRubbing"], 16)
        self.assertEqual(self.commands(b"ex\x07\x00\x01\x00\x00\x00\x36\x11"),
                         [b"ex\x07\x00\x01\x00\x00\x00\x36\x11" + bytes([n]) for n in (1, 2, 3)])
        self.s.sim.clear()
        again = self.reply("GetDefaultMediaInfo", {"baseMedia": [3, 1]})
        self.assertEqual((again["result"], sorted(again["args"])), (OK, ["1", "3"]))
        self.assertEqual(again["args"]["3"], reply["args"]["3"])
        self.assertEqual(self.commands(b"ex\x07\x00\x01"), [])

    def test_bad_media_requests_are_refused_without_asking_the_printer(self):
        cases = [("GetDefaultMediaInfo", {"baseMedia": "ALL"}),
                 ("GetDefaultMediaInfo", {"baseMedia": [1, "2"]}),
                 ("GetMediaInfo", {"no": []}),
                 ("GetMediaInfo", {"no": [1, "x"]}),
                 ("SetMedia", {"51": BANK}),
                 ("SetMedia", {"2": BANK, "3": dict(BANK, MediaTable="not base64!")}),
                 ("SetMediaRemain", {"2": dict(BANK, MediaName="n" * 256)}),
                 ("SetCurrentMedia", {"current": "4"})]
        self.s.read_status()
        for type_, args in cases:
            with self.subTest(type_=type_, args=str(args)[:60]):
                self.assertEqual(self.reply(type_, args)["result"], BAD_ARGUMENTS)
        self.assertEqual(self.media_commands(), [])

    def test_a_bank_written_is_read_back_and_notified(self):
        self.s.read_status()
        before = len(self.s.events("NotifyMedia"))
        self.assertEqual(self.reply("SetMedia", {"version": 1, "6": BANK})["result"], OK)
        self.assertEqual(self.media_commands(),
                         [write(6, 0x00, PARAMETERS), write(6, 0x00, b"\x14\x01\x03"),
                          write(6, 0x80, b"\x01\x02\x03")])
        bank = self.media({"cmd": "k47_media"})["banks"]["6"]
        self.assertEqual(bytes.fromhex(bank["items"]["23"]), b"Banner")
        self.assertEqual(bank["backup"], "010203")

        # The change moves bank 6's change byte: the update after the
        # setting reads it back and tells the management program.
        self.read_banks()
        event = self.s.wait_event("NotifyMedia", lambda e: e["args"].get("media") == [6],
                                  after=before)[3]
        self.assertTrue(event["args"]["utc"])
        cached = self.reply("GetMediaInfo", {"no": [6]})
        self.assertEqual(cached["result"], OK)
        self.assertEqual(cached["args"]["6"]["MediaName"], "Banner")
        self.assertEqual(cached["args"]["6"]["MediaTable"], BANK["MediaTable"])
        self.assertEqual(cached["args"]["6"]["No"], 6)
        self.assertEqual(cached["args"]["version"], 0)

    def test_media_remain_writes_as_set_media_does(self):
        self.s.read_status()
        self.assertEqual(self.reply("SetMediaRemain", {"9": {"reset": True}})["result"], OK)
        self.assertEqual(self.media_commands(), [b"ex\x07\x00\x00\x00\x00\x00\x1e\x00\x89"])

    def test_refused_and_busy_writes_are_errors(self):
        self.s.read_status()
        # "BUSY" is no answer of a media write: a reply of no form.
        for kind, expected in (("na", PRINTER_REPLY), ("busy", PRINTER_REPLY),
                               ("malformed", PRINTER_REPLY)):
            with self.subTest(kind=kind):
                self.media({"cmd": "k47_media_fault", "op": "write_parameters", "kind": kind})
                self.assertEqual(self.reply("SetMedia", {"7": BANK})["result"], expected)
                self.media({"cmd": "k47_media_fault", "op": "select", "kind": kind})
                self.assertEqual(self.reply("SetCurrentMedia", {"current": 7})["result"],
                                 expected)

    def test_backup_data_its_count_cannot_hold_is_a_bad_request_with_nothing_sent(self):
        self.s.read_status()
        self.s.sim.clear()
        # The backup write's two-byte count covers eight bytes before the data.
        too_long = base64.b64encode(bytes(0xFFFF - 8 + 1)).decode()
        request = {"6": BANK, "7": dict(BANK, reset=True, MediaTable=too_long)}
        self.assertEqual(self.reply("SetMedia", request)["result"], BAD_ARGUMENTS)
        self.assertEqual(self.media_commands(), [])

    def test_the_current_bank_is_selected_on_an_idle_printer_only(self):
        self.s.read_status()
        self.assertEqual(self.reply("SetCurrentMedia", {"current": 4})["result"], OK)
        self.assertEqual(self.media_commands(), [b"ex\x07\x00\x00\x00\x00\x00\x1c\x04\x02"])
        self.assertEqual(self.media({"cmd": "k47_media"})["current"], 4)

        k47_status.script(self.s.sim, [{"status": k47_status.PRINTING, "job": "poster"}])
        self.s.read_status()  # the stored status now shows the job
        self.s.sim.clear()
        self.assertEqual(self.reply("SetCurrentMedia", {"current": 5})["result"], PRINTER_BUSY)
        self.assertEqual(self.reply("SetMedia", {"5": BANK})["result"], PRINTER_BUSY)
        self.assertEqual(self.media_commands(), [])

    def test_cached_banks_are_answered_without_the_printer(self):
        self.read_banks()
        self.s.sim.clear()
        reply = self.reply("GetMediaInfo", {"no": [2, 259]})
        self.assertEqual(reply["result"], OK)
        self.assertEqual(reply["args"]["2"]["MediaName"], "Bank 02")
        self.assertEqual(reply["args"]["3"]["No"], 3)
        self.assertEqual(self.media_commands(), [])
        everything = self.reply("GetMediaInfoISV", {"no": "all"})
        self.assertEqual(len([k for k in everything["args"] if k.isdigit()]), 50)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    args, rest = parser.parse_known_args()
    update.PROGRAM.extend(args.program)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
