"""End-to-end tests of the printer I/O facade against the printer simulator.

Runs inside nsrun's namespaces: the facade driver (tests/e2e/printerio_driver.cpp)
plays the management program's printers table and runs one facade operation
per command, the way the printer library core does; simulated printers answer
on loopback addresses of their own, on the fixed ports.

    nsrun /usr/bin/python3 tests/e2e/printerio_e2e_test.py --driver PATH
"""

import argparse
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import line_driver  # noqa: E402
import printer_sim  # noqa: E402
import snmp_codec  # noqa: E402
from pio_err import BAD_COMMAND, OK, PRINTER_REPLY  # noqa: E402

DRIVER = None  # set from the command line

PRINTER_A = "127.0.0.5"
PRINTER_B = "127.0.0.6"

DEVICE_ID_COMMAND = printer_sim.DEVICE_ID_COMMAND
VERSION_COMMAND = b"vi\x01\x00\x00"
VERSION_ANSWER = b"@BDC PS\r\nvi:00:1.00;\x0c"
BLOCK = b"TI\x08\x00\x00\x07\xea\x01\x02\x03\x04\x05"


class Driver(line_driver.LineDriver):
    """The facade driver, in directory with the "Model" tree it searches."""

    def __init__(self, directory):
        self.directory = directory
        os.makedirs(os.path.join(directory, "Model", "VT-K4700_Series"))
        os.makedirs(os.path.join(directory, "Model", "Common"))
        log_base = os.path.join(directory, "driver")
        super().__init__([DRIVER, log_base], directory, log_base)

    def timed(self, *words):
        start = time.monotonic()
        answer = self.run(*words)
        return answer, time.monotonic() - start

    def log_messages(self):
        """The log lines' messages (the text after the third tab)."""
        with open(self.log_base + ".log", encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n").split("\t", 3)[-1] for line in f]



class FacadeTest(unittest.TestCase):
    """One simulated printer "A" at PRINTER_A, registered as a LAN printer."""

    identity = ""

    def setUp(self):
        self.sim = printer_sim.PrinterSim(PRINTER_A)
        printer_sim.install_module(self.sim, "k47_printer")
        self.sim.start()
        self.addCleanup(self.sim.stop)
        self.driver = Driver(tempfile.mkdtemp(prefix="printerio-e2e-"))
        self.addCleanup(self.stop_driver)
        self.driver.run("lan", "A", PRINTER_A, self.identity or "-")

    def stop_driver(self):
        self.assertEqual(self.driver.stop(), 0, "the driver ends cleanly when its input closes")

    def targets(self):
        return [r["target"] for r in self.sim.requests()]

    def only_complete_job(self):
        """The one LPD job the printer received, once it is complete."""
        deadline = time.monotonic() + 30
        while not self.sim.jobs() or not self.sim.jobs()[0]["complete"]:
            self.assertLess(time.monotonic(), deadline, "no complete LPD job")
            time.sleep(0.05)
        [job] = self.sim.jobs()
        return job


class ExchangeTest(FacadeTest):
    def test_status_record_is_the_value_of_the_status_object(self):
        answer = self.driver.run("status", "A")
        self.assertEqual((answer["lock"], answer["rc"]), (OK, OK))
        self.assertEqual(bytes.fromhex(answer["bytes"]), self.sim.state.status)
        request = self.sim.requests()[0]
        self.assertEqual(request["target"], "status")
        self.assertEqual(request["from"][0], "127.0.0.1")

    def test_d4_command_answer_skips_the_printers_leading_byte(self):
        self.sim.set_d4(VERSION_COMMAND, VERSION_ANSWER)
        answer = self.driver.run("sendreceive", "A", 3, 0, VERSION_COMMAND.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(bytes.fromhex(answer["bytes"]), VERSION_ANSWER)
        [request] = self.sim.requests()
        self.assertEqual(request["target"], "d4")
        self.assertEqual(request["command"], VERSION_COMMAND)

    def test_a_command_the_printer_does_not_know_is_answered_na(self):
        answer = self.driver.run("sendreceive", "A", 3, 0, b"zz\x01\x00\x00".hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(bytes.fromhex(answer["bytes"]), printer_sim.na_reply(b"zz"))

    def test_device_id_values(self):
        answer = self.driver.run("deviceid", "A")
        self.assertEqual((answer["rc"], answer["text"]), (OK, "ZELKO VT-K4700 Series"))
        answer = self.driver.run("region", "A")
        self.assertEqual((answer["rc"], answer["text"]), (OK, "20"))
        self.assertEqual([r["command"] for r in self.sim.requests()], [DEVICE_ID_COMMAND] * 2)

    def test_device_id_without_region(self):
        self.sim.set_d4(DEVICE_ID_COMMAND, b"@ZJL ID\r\nMFG:ZELKO;DES:ZELKO VT-K4700")
        self.assertEqual(self.driver.run("deviceid", "A")["text"], "ZELKO VT-K4700")
        answer = self.driver.run("region", "A")
        self.assertEqual((answer["rc"], answer["text"]), (PRINTER_REPLY, "untouched"))

    def test_remote_block_goes_as_an_lpd_job_after_a_status_probe(self):
        answer = self.driver.run("send", "A", 2, 0, BLOCK.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(self.targets(), ["status"])
        self.assertEqual(self.only_complete_job()["block"], BLOCK)

    def test_remote_block_asked_for_a_reply_over_lpd_gets_no_bytes(self):
        answer = self.driver.run("sendreceive", "A", 2, 0, BLOCK.hex())
        self.assertEqual((answer["rc"], answer["bytes"]), (OK, ""))

    def test_flagged_remote_block_travels_through_the_tunnel(self):
        reply = b"@BDC PS\r\nTI:OK;\x0c"
        self.sim.set_remote(BLOCK, reply)
        answer = self.driver.run("sendreceive", "A", 2, 0x40, BLOCK.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(bytes.fromhex(answer["bytes"]), reply)
        [request] = self.sim.requests()
        self.assertEqual(request["target"], "remote")
        self.assertEqual(request["command"],
                         bytes([(len(BLOCK) + 3) % 256, 8, 0, len(BLOCK)]) + BLOCK)
        self.assertEqual(self.sim.jobs(), [])

    def test_request_types_the_library_does_not_send(self):
        answer = self.driver.run("sendreceive", "A", 1, 0, "1b40")
        self.assertEqual(answer["rc"], BAD_COMMAND)
        self.assertEqual(self.sim.requests(), [])

    def test_send_receive_all_goes_on_after_a_failure(self):
        self.sim.set_d4(VERSION_COMMAND, VERSION_ANSWER)
        answer = self.driver.run("all", "A", "3:0:" + VERSION_COMMAND.hex(), "1:0:1b40",
                                 "3:0:" + DEVICE_ID_COMMAND.hex())
        self.assertEqual(answer["rc"], OK, "the last request's result")
        self.assertEqual(bytes.fromhex(answer["replies"][0]), VERSION_ANSWER)
        self.assertEqual(answer["replies"][1], "")
        self.assertTrue(bytes.fromhex(answer["replies"][2]).startswith(b"@ZJL ID\r\nMFG:ZELKO;"))
        # The refused request dropped the connection; the third opened it again.
        self.assertEqual(self.targets(), ["d4", "d4"])

        answer = self.driver.run("all", "A", "3:0:" + VERSION_COMMAND.hex(), "1:0:1b40")
        self.assertEqual(answer["rc"], BAD_COMMAND)

    def test_snmp_message_is_sent_unchanged_and_answered_whole(self):
        message = snmp_codec.encode_message(
            77, [(printer_sim.OID_IDENTITY, snmp_codec.encode_value("null"))],
            snmp_codec.GET_REQUEST)
        answer = self.driver.run("snmp", "A", message.hex())
        self.assertEqual(answer["rc"], OK)
        [request] = self.sim.requests()
        self.assertEqual(request["bytes"], message)
        reply = snmp_codec.decode_message(bytes.fromhex(answer["bytes"]))
        self.assertEqual(reply["requestId"], 77)
        self.assertEqual(reply["bindings"][0]["value"], self.sim.state.identity)

    def test_snmp_message_without_reply_record_is_sent(self):
        message = snmp_codec.encode_message(
            78, [(printer_sim.OID_STATUS, snmp_codec.encode_value("null"))],
            snmp_codec.GET_REQUEST)
        answer = self.driver.run("snmp", "A", message.hex(), "noreply")
        self.assertEqual(answer["rc"], OK)
        self.assertTrue(self.sim.wait_requests(1))
        self.assertEqual(self.sim.requests()[0]["bytes"], message)

    def test_stored_and_open_address(self):
        self.assertEqual(self.driver.run("stored", "A"), {"rc": OK, "text": PRINTER_A})
        self.assertEqual(self.driver.run("address", "A")["text"], PRINTER_A)
        self.assertEqual(self.driver.run("stored", "nobody")["rc"], -105)
        self.assertEqual(self.sim.requests(), [], "addresses are read from the stored record")


class FaultTest(FacadeTest):
    def test_unanswered_command_times_out_after_a_second(self):
        self.sim.fault("d4", "drop")
        answer, elapsed = self.driver.timed("sendreceive", "A", 3, 0, VERSION_COMMAND.hex())
        self.assertEqual(answer["rc"], PRINTER_REPLY)
        self.assertGreaterEqual(elapsed, 1.0)
        messages = self.driver.log_messages()
        self.assertIn("Send and Receive is failed: -9999", messages)
        self.assertIn("Request is timeout.", messages)

    def test_command_without_reply_still_waits_for_the_tunnels_answer(self):
        self.sim.set_d4(VERSION_COMMAND, VERSION_ANSWER)
        # Under a third of the tunnel's one-second wait: a busy machine's
        # delays stay inside it.
        self.sim.fault("d4", "late", delay_ms=300, count=1)
        answer, elapsed = self.driver.timed("send", "A", 3, 0, VERSION_COMMAND.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertGreaterEqual(elapsed, 0.3)

    def test_late_answer_is_not_taken_for_the_next_request(self):
        self.sim.set_d4(VERSION_COMMAND, VERSION_ANSWER)
        self.sim.fault("d4", "late", delay_ms=1300, count=1)
        first = self.driver.run("sendreceive", "A", 3, 0, VERSION_COMMAND.hex())
        self.assertEqual(first["rc"], PRINTER_REPLY)
        self.assertTrue(self.sim.wait_late_answers(), "the late answer arrives meanwhile")
        second = self.driver.run("deviceid", "A")
        self.assertEqual((second["rc"], second["text"]), (OK, "ZELKO VT-K4700 Series"))
        ids = [r["requestId"] for r in self.sim.requests()]
        self.assertEqual(len(set(ids)), len(ids), "every tunnel request has an id of its own")

    def test_answers_that_do_not_fit_are_not_taken(self):
        for kind in ("foreign", "wrong_id", "malformed", "truncated", "nosuch"):
            with self.subTest(kind=kind):
                self.sim.clear()
                self.sim.fault("any", kind, count=1)
                answer = self.driver.run("sendreceive", "A", 3, 0, DEVICE_ID_COMMAND.hex())
                self.assertEqual(answer["rc"], PRINTER_REPLY)
                self.assertEqual(answer["bytes"], "ee", "the reply record is left alone")
                self.sim.clear_faults()
                self.assertEqual(self.driver.run("deviceid", "A")["rc"], OK)

    def test_status_that_does_not_fit_is_a_failure(self):
        for kind in ("foreign", "nosuch", "malformed", "drop"):
            with self.subTest(kind=kind):
                self.sim.fault("status", kind, count=1)
                answer = self.driver.run("status", "A")
                self.assertEqual(answer["rc"], PRINTER_REPLY)
                self.assertEqual(answer["bytes"], "ee")
                self.sim.clear_faults()
                self.assertEqual(self.driver.run("status", "A")["rc"], OK,
                                 "the next status query opens the connection again")

    def test_status_answered_late_within_its_wait(self):
        # A fifth of the facade's 500 ms wait: a busy machine's delays stay inside it.
        self.sim.fault("status", "late", delay_ms=100, count=1)
        self.assertEqual(self.driver.run("status", "A")["rc"], OK)

    def test_block_to_a_printer_that_does_not_answer_the_probe_is_not_sent(self):
        self.sim.fault("status", "drop")
        answer = self.driver.run("send", "A", 2, 0, BLOCK.hex())
        self.assertEqual(answer["rc"], PRINTER_REPLY)
        messages = self.driver.log_messages()
        self.assertIn("Send and Receive is failed: -10000", messages)
        self.assertNotIn("Request is timeout.", messages, "only a time-out says so")
        time.sleep(0.3)
        self.assertEqual(self.sim.jobs(), [])

    def test_block_to_a_printer_that_refuses_the_status_is_sent(self):
        self.sim.fault("status", "nosuch")
        self.assertEqual(self.driver.run("status", "A")["rc"], PRINTER_REPLY,
                         "the refusal is no status")
        answer = self.driver.run("send", "A", 2, 0, BLOCK.hex())
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(self.only_complete_job()["block"], BLOCK)

    def test_refused_lpd_job_is_a_failure(self):
        self.sim.fault("lpd", "refuse", step=1, count=1)
        self.assertEqual(self.driver.run("send", "A", 2, 0, BLOCK.hex())["rc"], PRINTER_REPLY)


class LockTest(FacadeTest):
    identity = "SIM0000001"
    # How late the first status answer comes: a quarter of the facade's 500 ms
    # wait, so a busy machine's delays stay inside it, and still ten times
    # what the second facade takes to lock its printer there.
    late_s = 0.125

    def setUp(self):
        super().setUp()
        self.sim_b = printer_sim.PrinterSim(PRINTER_B).start()
        self.addCleanup(self.sim_b.stop)
        # Printers of one model are told apart by their identity.
        self.driver.run("lan", "B", PRINTER_B, "SIM0000002")

    def test_operations_on_one_printer_are_serialised(self):
        # Only the first read is slow: the second must still wait for it, and
        # its own answer comes at once, well inside its time-out on a busy machine.
        self.sim.fault("status", "late", delay_ms=int(self.late_s * 1000), count=1)
        first, second = self.driver.run("overlap", "A", "A")["held"]
        self.assertEqual((first["rc"], second["rc"]), (OK, OK),
                         (first, second, self.driver.log_messages(), self.sim.requests()))
        self.assertGreaterEqual(second["from"], first["to"],
                                "the second facade locked while the first held the printer")
        a, b = self.sim.requests()
        self.assertGreaterEqual(b["time"], a["time"] + self.late_s, "the second request waited")

    def test_operations_on_different_printers_overlap(self):
        self.sim.fault("status", "late", delay_ms=int(self.late_s * 1000), count=1)
        self.sim_b.fault("status", "late", delay_ms=int(self.late_s * 1000), count=1)
        first, second = self.driver.run("overlap", "A", "B")["held"]
        self.assertEqual((first["rc"], second["rc"]), (OK, OK))
        self.assertLess(second["from"], first["to"])


class Ipv6Test(unittest.TestCase):
    def test_status_over_ipv6_loopback(self):
        try:
            sim = printer_sim.PrinterSim("::1").start()
        except OSError as e:
            self.skipTest("no IPv6 loopback: %s" % e)
        self.addCleanup(sim.stop)
        driver = Driver(tempfile.mkdtemp(prefix="printerio-e2e-"))
        self.addCleanup(lambda: self.assertEqual(driver.stop(), 0))
        driver.run("lan", "V6", "::1", "-")
        answer = driver.run("status", "V6")
        self.assertEqual(answer["rc"], OK)
        self.assertEqual(bytes.fromhex(answer["bytes"]), sim.state.status)


class SearchTest(unittest.TestCase):
    def setUp(self):
        # A would answer a broadcast too; the search never sends one.
        self.a = printer_sim.PrinterSim(PRINTER_A, broadcast=True)
        printer_sim.install_module(self.a, "k47_printer")
        self.a.start()
        self.addCleanup(self.a.stop)
        b = printer_sim.PrinterSim(PRINTER_B, state=printer_sim.PrinterState(
            serial=b"SIM0000002", model=b"VT-X9000 Series")).start()
        self.addCleanup(b.stop)
        self.driver = Driver(tempfile.mkdtemp(prefix="printerio-e2e-"))
        self.addCleanup(lambda: self.assertEqual(self.driver.stop(), 0))

    def test_found_printers_are_reported_and_supported_ones_stored(self):
        # A by the address given; B by its address, which only the printers
        # table knows.
        self.driver.run("lan", "OldB", PRINTER_B, "-")
        answer, elapsed = self.driver.timed("search", PRINTER_A)
        self.assertEqual(answer["rc"], OK)
        self.assertGreaterEqual(elapsed, 5.0, "the search runs its full time")
        found = {p["id"]: p for p in answer["found"]}
        a = "ZELKO VT-K4700 Series " + PRINTER_A
        b = "ZELKO VT-X9000 Series " + PRINTER_B
        self.assertIn(a, found)
        self.assertIn(b, found)
        self.assertEqual(found[a]["connectionType"], 257)
        self.assertEqual(found[a]["address"], PRINTER_A)
        rows = {r[0]: r for r in answer["rows"]}
        self.assertEqual(rows[a][1:], ["SIM0000001", "0"])
        self.assertNotIn(b, rows, "an unsupported model is reported, not stored")

    def test_a_search_asked_to_broadcast_asks_only_the_addresses(self):
        self.driver.run("lan", "OldB", PRINTER_B, "-")
        answer = self.driver.run("search", "broadcast")
        self.assertEqual(answer["rc"], OK)
        ids = [p["id"] for p in answer["found"]]
        self.assertIn("ZELKO VT-X9000 Series " + PRINTER_B, ids)
        self.assertNotIn("ZELKO VT-K4700 Series " + PRINTER_A, ids)
        self.assertEqual(self.a.requests(), [], "no broadcast reached A")


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    args, rest = parser.parse_known_args()
    DRIVER = os.path.abspath(args.driver)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
