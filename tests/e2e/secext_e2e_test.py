"""End-to-end tests of the secured SNMP channel against a SecurityExt printer.

Runs inside nsrun's namespaces: the channel driver (tests/e2e/secext_driver.cpp)
holds one channel and opens the printer's I/O facade for each operation; the
printer simulator with the SecurityExt peer (tests/sim/secext_peer.py) answers
on its own loopback address, on the fixed SNMP port.

    nsrun /usr/bin/python3 tests/e2e/secext_e2e_test.py --driver PATH
"""

import argparse
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import line_driver  # noqa: E402
import mgmt_db  # noqa: E402
import printer_sim  # noqa: E402
import secext_peer  # noqa: E402
import snmp_codec  # noqa: E402
from pio_err import CONFLICT_LOG_IN, INCORRECT_PASSWORD, OK, PRINTER_REPLY  # noqa: E402

DRIVER = None  # set from the command line

PRINTER = "127.0.0.5"
PASSWORD = b"e2e administrator"
COMMUNITY = b"zelko"

VERSION_COMMAND = b"vi\x01\x00\x00"
VERSION_ANSWER = b"@BDC PS\r\nvi:00:1.00;\x0c"


class Driver(line_driver.LineDriver):
    """The channel driver on the printers row "A" of database."""

    def __init__(self, directory, database):
        log_base = os.path.join(directory, "driver")
        super().__init__([DRIVER, log_base, database, "A"], directory, log_base)

    def log_text(self):
        with open(self.log_base + ".log", "rb") as f:
            return f.read()



class SecExtTest(unittest.TestCase):
    def setUp(self):
        self.sim = printer_sim.PrinterSim(PRINTER)
        self.peer = secext_peer.install(self.sim, PASSWORD)
        self.peer.set_d4(VERSION_COMMAND, VERSION_ANSWER)
        self.sim.start()
        self.addCleanup(self.sim.stop)
        directory = tempfile.mkdtemp(prefix="secext-e2e-")
        database = mgmt_db.create(directory)
        mgmt_db.insert_lan_printer(database, "A", "SEC0000001", "ZELKO VT-K4700 Series", PRINTER)
        self.driver = Driver(directory, database)
        self.addCleanup(self.stop_driver)

    def stop_driver(self):
        self.assertEqual(self.driver.stop(), 0, "the driver ends cleanly when its input closes")

    def test_login_secured_command_and_logout(self):
        self.assertEqual(self.driver.run("issecext"), {"lock": OK, "rc": OK, "result": True,
                                                       "bytes": ""})
        self.assertEqual(self.driver.run("login", PASSWORD.hex())["rc"], OK)
        answer = self.driver.run("d4", VERSION_COMMAND.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(bytes.fromhex(answer["bytes"]), VERSION_ANSWER)
        self.assertEqual(self.driver.run("logout")["rc"], OK)
        self.assertIsNone(self.peer.session_keys())
        sent = len(self.sim.requests())
        self.assertEqual(self.driver.run("d4", VERSION_COMMAND.hex())["rc"], PRINTER_REPLY)
        self.assertEqual(len(self.sim.requests()), sent, "nothing is sent without keys")

        self.assertEqual([r["target"] for r in self.peer.requests()],
                         ["login1", "login2", "login3", "login4", "d4", "logout"])
        for request in self.sim.requests():
            message = snmp_codec.decode_message(request["bytes"])
            self.assertEqual(message["community"], COMMUNITY)
            self.assertEqual(message["version"], 0)
            self.assertNotIn(PASSWORD, request["bytes"])
            self.assertNotIn(VERSION_COMMAND, request["bytes"])
        log = self.driver.log_text()
        self.assertIn(b"SecurityExt login succeeded", log)
        self.assertIn(b"SecurityExt logout succeeded", log)
        self.assertNotIn(PASSWORD, log)

    def test_wrong_password_is_refused(self):
        self.assertEqual(self.driver.run("login", b"not it".hex())["rc"], INCORRECT_PASSWORD)
        self.assertEqual(self.driver.run("d4", VERSION_COMMAND.hex())["rc"], PRINTER_REPLY)
        self.assertEqual(self.driver.run("login", PASSWORD.hex())["rc"], OK)
        self.assertEqual(self.driver.run("d4", VERSION_COMMAND.hex())["rc"], OK)

    def test_login_held_elsewhere_is_a_conflict(self):
        self.peer.fault("login1", "status201", count=1)
        self.assertEqual(self.driver.run("login", PASSWORD.hex())["rc"], CONFLICT_LOG_IN)
        self.assertEqual(self.driver.run("login", PASSWORD.hex())["rc"], OK)

    def test_plain_tunnel_reaches_the_simulators_table(self):
        self.sim.set_d4(VERSION_COMMAND, VERSION_ANSWER + b"!")
        answer = self.driver.run("plaind4", VERSION_COMMAND.hex())
        self.assertEqual(answer["rc"], OK)
        # The channel drops the answer's framing byte at either end.
        self.assertEqual(bytes.fromhex(answer["bytes"]), VERSION_ANSWER)


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    args, rest = parser.parse_known_args()
    DRIVER = os.path.abspath(args.driver)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
