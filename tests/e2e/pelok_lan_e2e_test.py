"""End-to-end tests of the communication library's LAN side: the device
search and the finding again of a printer that moved, against simulated
printers answering on UDP 161 (and broadcasts) inside nsrun's namespaces.

    nsrun /usr/bin/python3 tests/e2e/pelok_lan_e2e_test.py --driver PATH
"""

import argparse
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
from printer_sim import PrinterSim, PrinterState  # noqa: E402

DRIVER = None  # set from the command line
IPV4 = 2


def run_driver(*args, timeout_s=30):
    out = subprocess.run([DRIVER] + [str(a) for a in args], capture_output=True,
                         timeout=timeout_s, check=False)
    lines = [json.loads(line) for line in out.stdout.decode().splitlines() if line.strip()]
    return out.returncode, lines, out.stderr.decode(errors="replace")


class LanSearchTest(unittest.TestCase):
    def setUp(self):
        self.sims = []

    def tearDown(self):
        for sim in self.sims:
            sim.stop()

    def printer(self, address, serial, maker=b"ZELKO", broadcast=True):
        state = PrinterState(serial=serial)
        state.device_id = b"MFG:" + maker + b";MDL:VT-K4700 Series;CLS:PRINTER;"
        sim = PrinterSim(address, state=state, broadcast=broadcast).start()
        self.sims.append(sim)
        return sim

    def test_broadcast_finds_the_makers_printers(self):
        self.printer("127.0.0.5", b"SERIAL-5")
        self.printer("127.0.0.6", b"SERIAL-6")
        other = self.printer("127.0.0.7", b"SERIAL-7", maker=b"ZELKOX")
        status, lines, err = run_driver("search", IPV4, 1500, 1)
        self.assertEqual(status, 0, err)
        self.assertEqual(lines[-1], {"end": True})
        self.assertEqual(sum(1 for line in lines if line.get("end")), 1)
        found = {line["address"]: line for line in lines if "address" in line}
        self.assertEqual(set(found), {"127.0.0.5", "127.0.0.6"})
        self.assertEqual(found["127.0.0.6"]["identity"], "SERIAL-6")
        self.assertEqual(found["127.0.0.6"]["mac"], "0026AB010203")
        self.assertEqual(found["127.0.0.5"]["kind"], 10000)
        self.assertEqual(found["127.0.0.5"]["interfaceType"], IPV4)
        # The other maker's printer was asked (by broadcast) and answered,
        # but is not reported.
        self.assertTrue(any(r["target"] == "device_id" for r in other.requests()))

    def test_listed_addresses_without_broadcast(self):
        listed = self.printer("127.0.0.5", b"SERIAL-5")
        unlisted = self.printer("127.0.0.6", b"SERIAL-6")
        status, lines, err = run_driver("search", IPV4, 2500, 0, "127.0.0.5")
        self.assertEqual(status, 0, err)
        self.assertEqual([line["address"] for line in lines if "address" in line][:1],
                         ["127.0.0.5"])
        self.assertNotIn("127.0.0.6", [line.get("address") for line in lines])
        self.assertEqual(unlisted.requests(), [])
        # Every pass asks the listed address again.
        passes = [r for r in listed.requests() if r["target"] == "device_id"]
        self.assertGreaterEqual(len(passes), 2)

    def test_moved_printer_is_found_again_by_its_identity(self):
        self.printer("127.0.0.6", b"MOVED-1")
        self.printer("127.0.0.8", b"SOMEONE-ELSE")
        status, lines, err = run_driver("status", "127.0.0.9", "MOVED-1")
        self.assertEqual(status, 0, err)
        self.assertEqual(lines[0]["result"], 0)
        self.assertEqual(lines[0]["address"], "127.0.0.6")
        self.assertTrue(lines[0]["status"].startswith(b"@BDC ST2\r\n".hex()))

    def test_nul_padded_identity_is_found_again(self):
        sim = self.printer("127.0.0.6", b"MOVED-1")
        sim.set_field("identity", b"MOVED-1" + b"\0" * 9)
        status, lines, err = run_driver("status", "127.0.0.9", "MOVED-1")
        self.assertEqual(status, 0, err)
        self.assertEqual(lines[0]["result"], 0)
        self.assertEqual(lines[0]["address"], "127.0.0.6")

    def test_printer_not_found_again_fails(self):
        self.printer("127.0.0.6", b"SOMEONE-ELSE")
        status, lines, err = run_driver("status", "127.0.0.9", "MOVED-1")
        self.assertEqual(status, 0, err)
        self.assertEqual(lines[0]["result"], -10000)
        self.assertEqual(lines[0]["address"], "127.0.0.9")


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    args, rest = parser.parse_known_args()
    DRIVER = args.driver
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
