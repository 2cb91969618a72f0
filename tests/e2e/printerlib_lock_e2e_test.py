#!/usr/bin/env python3
"""The printer lock tests of the printer library, inside the namespaces.

They use the fixed lock-file directory and named semaphores, so they run
here, with /var/tmp/zelko (nsrun) and /dev/shm (mounted below) private.
"""
import argparse
import os
import subprocess
import sys

LOCK_SUITES = "PrinterLockCheckerTest.*:PrinterMonitoringCheckerTest.*"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tests", required=True, help="the printer library's unit-test program")
    parser.add_argument("--suites", default=LOCK_SUITES, help="the gtest filter of the suites to run")
    args = parser.parse_args()
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/dev/shm"], check=True)
    os.makedirs("/var/tmp/zelko/kelmhub/tmp", exist_ok=True)
    env = dict(os.environ, VERRIN_PRIVATE_IPC="1")
    run = subprocess.run([args.tests, "--gtest_filter=" + args.suites], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sys.stdout.write(run.stdout)
    if run.returncode == 0 and "SKIPPED" in run.stdout.split("[  PASSED  ]")[-1]:
        print("the lock tests were skipped inside the namespaces")
        return 1
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
