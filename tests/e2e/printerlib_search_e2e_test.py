#!/usr/bin/env python3
"""The printer search of the printer library against simulated printers.

Inside the namespaces: printer A (which would answer a broadcast too),
printer B (a model the I/O layer does not store) and printer C (a K47 on the
IPv6 loopback ::1), all found by the address lists, on the fixed ports.
The search tests of the unit-test program run in a scratch directory that
holds one dummy printer.
"""
import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import printer_sim  # noqa: E402

SUITES = "PrinterSearchSimTest.*"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tests", required=True, help="the K47 family's unit-test program")
    args = parser.parse_args()
    a = printer_sim.PrinterSim("127.0.0.5", broadcast=True)
    printer_sim.install_module(a, "k47_printer")
    a.start()
    b = printer_sim.PrinterSim("127.0.0.6", state=printer_sim.PrinterState(
        serial=b"SIM0000002", model=b"VT-X9000 Series")).start()
    c = printer_sim.PrinterSim("::1", state=printer_sim.PrinterState(serial=b"SIM0000003"))
    printer_sim.install_module(c, "k47_printer")
    c.start()
    try:
        directory = tempfile.mkdtemp(prefix="printerlib-search-")
        os.makedirs(os.path.join(directory, "printers"))
        # The I/O layer stores (and so can open) only models it has files for.
        os.makedirs(os.path.join(directory, "Model", "VT-K4700_Series"))
        os.makedirs(os.path.join(directory, "Model", "Common"))
        with open(os.path.join(directory, "printers", "dummy.dat"), "w") as f:
            f.write("# one dummy printer\n\nDummy,ZELKO VT-K4700 Series,DUMMY-1,1.0,,,20,TCP\n")
        env = dict(os.environ, VERRIN_SEARCH_SIM="1")
        run = subprocess.run([os.path.abspath(args.tests), "--gtest_filter=" + SUITES], env=env,
                             cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
    finally:
        a.stop()
        b.stop()
        c.stop()
    sys.stdout.write(run.stdout)
    if run.returncode == 0 and "SKIPPED" in run.stdout.split("[  PASSED  ]")[-1]:
        print("the search tests were skipped inside the namespaces")
        return 1
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
