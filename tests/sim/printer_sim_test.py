"""Checks of the simulator's own handler hook, on a free loopback port."""

import os
import socket
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import printer_sim  # noqa: E402
import snmp_codec  # noqa: E402


def ask(sim, oid):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(2)
        s.sendto(snmp_codec.encode_message(7, [(oid, snmp_codec.encode_value("null"))],
                                           snmp_codec.GET_REQUEST), ("127.0.0.1", sim.snmp_port))
        message = snmp_codec.decode_message(s.recv(65536))
    return message["bindings"][0]["value"]


class HandlerTest(unittest.TestCase):
    def setUp(self):
        self.sim = printer_sim.PrinterSim("127.0.0.1", 0, 0)
        self.sim.set_d4(b"xx\x01\x00\x00", b"table")
        self.sim.start()

    def tearDown(self):
        self.sim.stop()

    def test_handler_answers_before_the_table_and_falls_through(self):
        seen = []

        def handler(command):
            seen.append(command)
            return b"handled" if command.startswith(b"yy") else None

        self.sim.add_handler("d4", handler)
        self.assertEqual(ask(self.sim, printer_sim.D4_TUNNEL + tuple(b"yy\x01\x00\x00")),
                         printer_sim.LEADING_BYTE + b"handled")
        self.assertEqual(ask(self.sim, printer_sim.D4_TUNNEL + tuple(b"xx\x01\x00\x00")),
                         printer_sim.LEADING_BYTE + b"table")
        self.assertEqual(seen, [b"yy\x01\x00\x00", b"xx\x01\x00\x00"])

    def test_field_handler_replaces_the_field(self):
        status = printer_sim.make_status([(0x01, b"\x07")])
        self.sim.add_handler("status", lambda _: status)
        self.assertEqual(ask(self.sim, printer_sim.OID_STATUS), status)

    def test_message_handler_is_asked_first_and_may_answer_nothing(self):
        seen = []

        def handler(message):
            seen.append(message["bindings"][0]["oid"])
            oid = message["bindings"][0]["oid"]
            if oid == (1, 3, 9, 1):
                return snmp_codec.encode_message(message["requestId"], [
                    (oid, snmp_codec.encode_value("octets", b"mine"))])
            return b"" if oid == (1, 3, 9, 2) else None

        self.sim.add_handler("message", handler)
        self.assertEqual(ask(self.sim, (1, 3, 9, 1)), b"mine")
        self.assertEqual(ask(self.sim, printer_sim.D4_TUNNEL + tuple(b"xx\x01\x00\x00")),
                         printer_sim.LEADING_BYTE + b"table")
        with self.assertRaises(socket.timeout):
            ask(self.sim, (1, 3, 9, 2))
        self.assertEqual(seen[0], (1, 3, 9, 1))
        self.assertEqual([r["answered"] for r in self.sim.requests()], ["ok", "ok", "drop"])

    def test_unknown_target_is_refused(self):
        with self.assertRaises(ValueError):
            self.sim.add_handler("nothing", lambda _: None)


class FamilyTest(unittest.TestCase):
    """The printer is of no family until a family's printer module says so."""

    def setUp(self):
        self.sim = printer_sim.PrinterSim("127.0.0.1", 0, 0).start()
        self.addCleanup(self.sim.stop)

    def identity(self):
        """(device ID field, answer to the device ID command)."""
        return (ask(self.sim, printer_sim.OID_DEVICE_ID),
                ask(self.sim, printer_sim.D4_TUNNEL + tuple(printer_sim.DEVICE_ID_COMMAND)))

    def test_default_printer_names_no_family_model(self):
        field, answer = self.identity()
        self.assertIn(b";MDL:Simulated Printer;", field)
        self.assertNotIn(b"K47", field + answer)
        self.assertEqual(self.sim.state.banks, 0)
        with self.assertRaises(ValueError):
            printer_sim.install_module(self.sim, "k47_media")

    def test_family_module_gives_model_device_id_and_banks(self):
        printer_sim.install_module(self.sim, "k47_printer")
        field, answer = self.identity()
        self.assertEqual(field, b"MFG:ZELKO;CMD:ESCPL2,BDC,D4;MDL:VT-K4700 Series;CLS:PRINTER;"
                                b"DES:ZELKO VT-K4700 Series;")
        self.assertEqual(answer, printer_sim.LEADING_BYTE + b"@ZJL ID\r\n" + field +
                         b"CID:ZelkoK47;RID:20;DDS:0;")
        self.assertEqual(self.sim.state.banks, 50)

    def test_media_banks_follow_the_printer_modules_count(self):
        import k47_media
        for banks in (50, 10):
            self.sim.identify(b"VT-T1 Series", b"T1", banks)
            printer_sim.install_module(self.sim, "k47_media")
            answer = ask(self.sim, printer_sim.D4_TUNNEL + tuple(k47_media.MEDIA_INFO))
            self.assertEqual(answer[len(printer_sim.LEADING_BYTE):],
                             k47_media.k47_status.media_info_reply(bytes(banks)), banks)


class ModuleTest(unittest.TestCase):
    def test_command_line_installs_a_module_and_routes_its_commands(self):
        import json
        import subprocess
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "printer_sim.py")
        proc = subprocess.Popen([sys.executable, script, "--snmp-port", "0", "--lpd-port", "0",
                                 "--module", "sim_module_example"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            ready = json.loads(proc.stdout.readline().split(" ", 1)[1])

            class Ports:
                snmp_port = ready["snmp_port"]
            self.assertEqual(ask(Ports, printer_sim.D4_TUNNEL + tuple(b"zz\x01")),
                             printer_sim.LEADING_BYTE + b"zz:\x01")
            proc.stdin.write('{"cmd": "example_count"}\n{"cmd": "nothing"}\n')
            proc.stdin.flush()
            self.assertEqual(json.loads(proc.stdout.readline()), {"ok": True, "count": 1})
            self.assertFalse(json.loads(proc.stdout.readline())["ok"])
        finally:
            proc.stdin.close()
            proc.wait(10)

    def test_a_familys_modules_take_commands_under_its_code_only(self):
        import json
        # (family, its modules, whether it has an ops module)
        families = [("k58", ["k58_printer", "k58_status", "k58_media", "k58_ops"], True),
                    ("h41", ["h41_printer", "h41_status", "h41_media", "h41_ops"], True),
                    ("k27", ["k27_printer", "k27_status", "k27_media"], False)]
        for code, modules, has_ops in families:
            sim = printer_sim.PrinterSim("127.0.0.1", 0, 0)
            for module in modules:
                printer_sim.install_module(sim, module)
            requests = [({"cmd": "_state", "set": {"status": 0}},
                         lambda: sim.k47_status.current()[0]["status"], 0),
                        ({"cmd": "_media_list", "length": 3}, lambda: sim.k47_media.list_length, 3)]
            if has_ops:
                requests.append(({"cmd": "_answer", "command": "clock", "answer": "busy"},
                                 lambda: sim.k47_ops.answers["clock"], "busy"))
            for request, reached, value in requests:
                own = dict(request, cmd=code + request["cmd"])
                k47 = dict(request, cmd="k47" + request["cmd"])
                with self.subTest(own["cmd"]):
                    self.assertEqual(printer_sim._command(sim, json.dumps(k47)),
                                     {"ok": False, "error": "unknown command"})
                    self.assertNotEqual(reached(), value)
                    self.assertTrue(printer_sim._command(sim, json.dumps(own))["ok"])
                    self.assertEqual(reached(), value)


if __name__ == "__main__":
    unittest.main()
