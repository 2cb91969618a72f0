"""Checks of the scripted K47 printer, on a free loopback port."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import k47_status  # noqa: E402
import printer_sim  # noqa: E402
from printer_sim_test import ask  # noqa: E402


def records(block):
    """(id, data) of every record of a status block with its header."""
    assert block.startswith(b"@BDC ST2\r\n")
    size = int.from_bytes(block[10:12], "little")
    body, out = block[12:], []
    assert len(body) == size
    while body:
        rid, length = body[0], body[1]
        out.append((rid, body[2:2 + length]))
        body = body[2 + length:]
    return out


def d4(sim, command):
    return ask(sim, printer_sim.D4_TUNNEL + tuple(command))[len(printer_sim.LEADING_BYTE):]


class ScriptedPrinterTest(unittest.TestCase):
    def setUp(self):
        self.sim = printer_sim.PrinterSim("127.0.0.1", 0, 0)
        printer_sim.install_module(self.sim, "k47_status")
        self.sim.start()

    def tearDown(self):
        self.sim.stop()

    def test_states_step_from_idle_to_printing_to_error_and_back(self):
        k47_status.script(self.sim, [{}, {"status": 2, "job": "poster"},
                                     {"status": 0, "errors": [4, 9]}, {}])
        seen = []
        for _ in range(5):  # the last state stays
            body = dict(records(ask(self.sim, printer_sim.OID_STATUS)))
            seen.append((body[0x01][0], body[0x19], d4(self.sim, k47_status.ERROR_INFO)))
            k47_status.step(self.sim)
        self.assertEqual(seen[0], (4, k47_status.PLACEHOLDER_JOB, b"@BDC PS\r\nex:00\x00;\x0c"))
        self.assertEqual(seen[1][:2], (2, b"\x00" * 5 + b"poster\x00"))
        self.assertEqual(seen[2][0], 0)
        self.assertEqual(seen[2][2], b"@BDC PS\r\nex:00\x02\x04\x09;\x0c")
        self.assertEqual([s[0] for s in seen[3:]], [4, 4])

    def test_idle_printer_has_the_placeholder_job_and_its_media_bank(self):
        k47_status.script(self.sim, [{"bank": 7}])
        body = dict(records(ask(self.sim, printer_sim.OID_STATUS)))
        self.assertEqual(body[0x19], k47_status.PLACEHOLDER_JOB)
        self.assertEqual(len(body[0x3F]), 12)
        self.assertEqual(body[0x3F][10], 7)
        self.assertEqual(body[0x40], b"SIM0000001")

    def test_query_answers_follow_the_catalogue_forms(self):
        k47_status.script(self.sim, [{"ink_slots": [1, 0, 1], "long_term": [600, 0x10203, 5]}])
        self.assertEqual(d4(self.sim, k47_status.INK_SLOT_STATE),
                         b"@BDC PS\r\nex:\x00\x03\x01\x00\x01;\x0c")
        self.assertEqual(d4(self.sim, k47_status.LONG_TERM_INFO),
                         b"@BDC PS\r\nex:\xc0\x0f\x00\x00\x58\x02\x00\x00\x01\x03\x02\x01\x00"
                         b"\x02\x05\x00\x00\x00;\x0c")

    def test_null_refuses_and_raw_replies_go_out_as_they_are(self):
        k47_status.script(self.sim, [{"ink_slots": None, "errors": None, "long_term": None,
                                      "media_info_reply": "6578"}])
        self.assertEqual(d4(self.sim, k47_status.INK_SLOT_STATE), b"ex:NA;\x0c")
        self.assertEqual(d4(self.sim, k47_status.ERROR_INFO), b"@BDC PS\r\nex:00NA;\x0c")
        self.assertEqual(d4(self.sim, k47_status.LONG_TERM_INFO), b"ex:NA;\x0c")
        self.assertEqual(d4(self.sim, k47_status.MEDIA_INFO), b"ex")

    def test_refused_status_read_is_no_such_name(self):
        k47_status.script(self.sim, [{"status_read": "refused"}])
        with self.assertRaises(Exception):
            # noSuchName carries a NULL value, which is no status block.
            records(ask(self.sim, printer_sim.OID_STATUS))


class CommandLineTest(unittest.TestCase):
    def test_script_and_step_through_json_commands(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "printer_sim.py")
        proc = subprocess.Popen([sys.executable, script, "--snmp-port", "0", "--lpd-port", "0",
                                 "--module", "k47_status"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def say(request):
            proc.stdin.write(json.dumps(request) + "\n")
            proc.stdin.flush()
            return json.loads(proc.stdout.readline())

        try:
            proc.stdout.readline()
            self.assertEqual(say({"cmd": "k47_script", "states": [{}, {"status": 7}]}),
                             {"ok": True, "index": 0, "count": 2})
            self.assertEqual(say({"cmd": "k47_state"})["index"], 1)
            self.assertEqual(say({"cmd": "k47_state", "set": {"cleaning_time": 120}})["index"], 1)
            block = bytes.fromhex(say({"cmd": "k47_status"})["status"])
            body = dict(records(block))
            self.assertEqual((body[0x01], body[0x0C]), (b"\x07", b"\x78\x00"))
            self.assertEqual(say({"cmd": "k47_state", "index": 0})["index"], 0)
            self.assertFalse(say({"cmd": "k47_state", "index": 5})["ok"])
        finally:
            proc.stdin.close()
            proc.wait(10)


if __name__ == "__main__":
    unittest.main()
