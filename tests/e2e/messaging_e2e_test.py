"""End-to-end tests of the agent's ZeroMQ and UDP messaging.

Runs inside nsrun's namespaces: the messaging driver (a stand-in for the
agent that echoes each request as its reply) talks to the management-program
peer on the fixed ports.

    nsrun /usr/bin/python3 tests/e2e/messaging_e2e_test.py --driver PATH
"""

import argparse
import json
import os
import re
import socket
import subprocess
import sys
import time
import unittest
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim"))
import mgmt_peer  # noqa: E402

WORKING_DIR = "/usr/local/share/Zelko/Corvane/"
NOTICE_PORT = 30559
DRIVER = None  # set from the command line


class Driver:
    """The driver process with its identity; ends when its input closes."""

    def __init__(self, identity):
        self.identity = identity
        self.output = open(os.path.join(WORKING_DIR, "driver-%s.out" % identity), "w+b")
        self.process = subprocess.Popen([DRIVER, identity], stdin=subprocess.PIPE,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def stop(self, timeout_s=20):
        """Closes the driver's input and returns its exit status."""
        if self.process.returncode is not None:
            return self.process.returncode
        self.process.stdin.close()
        try:
            return self.process.wait(timeout_s)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "hung"
        finally:
            self.output.flush()

    def close(self):
        self.output.close()

    def log(self):
        with open(os.path.join(WORKING_DIR, "driver.log"), "rb") as f:
            return f.read()


class MessagingTest(unittest.TestCase):
    answer_policy = None

    def setUp(self):
        self.peer = mgmt_peer.ManagementPeer(answer_policy=self.answer_policy)
        self.driver = Driver("agent-%s" % self.id().rsplit(".", 1)[-1])
        self.identity = self.driver.identity.encode()
        # A sanitized driver starting on a busy machine may take seconds.
        self.assertEqual(self.peer.wait_announcement(timeout_s=60), self.identity)

    def tearDown(self):
        status = self.driver.stop()
        self.peer.close()
        if status != 0:
            self.driver.output.seek(0)
            sys.stderr.write(self.driver.output.read().decode(errors="replace"))
        self.driver.close()
        self.assertEqual(status, 0, "the driver ends cleanly when its input closes")

    def request(self, type_, args=None, **members):
        body = {"type": type_, "args": args or {}}
        body.update(members)
        return self.peer.request(self.identity, {"request": body})


class FramesTest(MessagingTest):
    def test_acknowledgement_and_reply_carry_the_requests_routing(self):
        self.assertEqual(len(mgmt_peer.ACK), 15)
        envelope = self.peer.send_request(
            self.identity,
            '{"request":{"type":"GetStatus","device":{"printerID":{"serial":"S1","name":"P1"}},'
            '"args":{"b":1},"id":"r-1"}}')
        frames = self.peer.receive(10)
        self.assertEqual(frames, [self.identity, b"", envelope[0], envelope[1], b'{ "ack": null }'])

        reply = self.peer.reply_for(envelope)
        self.assertEqual(reply.frames[:4], [self.identity, b"", envelope[0], envelope[1]])
        self.assertEqual(reply.payload,
                         b'{"reply":{"args":{"b":1},"id":"r-1","printerID":{"name":"P1","serial":"S1"},'
                         b'"result":0,"type":"GetStatus"}}')

    def test_a_request_without_id_is_answered_with_dash(self):
        envelope = self.request("GetAttributes")
        self.assertEqual(self.peer.reply_for(envelope).json()["reply"]["id"], "-")

    def test_malformed_messages_are_dropped_and_the_next_request_is_served(self):
        # Two and four frames: acknowledged with their first two frames.
        self.peer.send_frames(self.identity, [b"e1", b"lost-payload"])
        self.assertEqual(self.peer.receive(10),
                         [self.identity, b"", b"e1", b"lost-payload", mgmt_peer.ACK])
        self.peer.send_frames(self.identity, [b"a", b"b", b"c", b"d"])
        self.assertEqual(self.peer.receive(10), [self.identity, b"", b"a", b"b", mgmt_peer.ACK])
        # One frame carries no envelope: acknowledged with empty envelope frames.
        self.peer.send_frames(self.identity, [b"lonely"])
        self.assertEqual(self.peer.receive(10), [self.identity, b"", b"", b"", mgmt_peer.ACK])

        envelope = self.request("GetStatus", id="after")
        self.assertEqual(self.peer.reply_for(envelope).json()["reply"]["id"], "after")
        self.assertEqual(len(self.peer.wait_replies(1)), 1, "malformed messages get no reply")

    def test_a_flood_of_requests_is_acknowledged_and_answered(self):
        # The request socket alternates strictly: each request goes as soon as
        # the previous one is acknowledged, while the replies keep coming.
        count = 1000
        envelopes = [self.peer.request(self.identity, {"request": {
            "type": "Flood", "args": {"i": i}, "id": str(i)}}) for i in range(count)]
        replies = self.peer.wait_replies(count, timeout_s=120)
        self.assertEqual([r.envelope for r in replies], envelopes)
        self.assertEqual([r.json()["reply"]["id"] for r in replies], [str(i) for i in range(count)],
                         "replies leave in the order the requests came")


class PasswordLogTest(MessagingTest):
    def test_request_texts_are_logged_without_passwords(self):
        self.request("LogIn", {"Password": "open-sesame", "user": "u"})
        unreadable = '{"request":{"type":"LogIn","args":{"password":"open-sesame"'
        envelope = self.peer.send_request(self.identity, unreadable)
        self.peer.expect_ack(self.identity, envelope)
        self.peer.wait_replies(1)
        self.assertEqual(self.driver.stop(), 0)
        log = self.driver.log()
        self.assertNotIn(b"open-sesame", log)
        self.assertIn(b'"Password":"******"', log)
        self.assertIn(b"(unreadable request of %d bytes)" % len(unreadable), log)


class SlowAnswerTest(MessagingTest):
    # The first reply is answered after 100 ms, well within the agent's 500 ms.
    answer_policy = staticmethod(lambda index, reply: 0.1 if index == 0 else 0)

    def test_an_answer_in_time_keeps_the_reply_socket(self):
        first = self.request("One")
        self.peer.reply_for(first)
        second = self.request("Two")
        self.assertTrue(self.peer.reply_for(second).payload)
        self.assertEqual(len(self.peer.connections("accepted")), 1)
        self.assertEqual(self.peer.connections("disconnected"), [])


class UnansweredReplyTest(MessagingTest):
    # The first reply is never answered.
    answer_policy = staticmethod(lambda index, reply: None if index == 0 else 0)

    def test_an_unanswered_reply_is_dropped_and_its_socket_replaced(self):
        first = self.request("One")
        dropped = self.peer.reply_for(first)
        lost_at = self.peer.wait_connections("disconnected", 1)[0]
        self.assertGreaterEqual(lost_at - dropped.received_at, 0.4,
                                "the agent waits its 500 ms for the answer")

        second = self.request("Two")
        self.assertEqual(self.peer.reply_for(second).json()["reply"]["type"], "Two")
        self.assertEqual(len(self.peer.wait_connections("accepted", 2)), 2)
        self.assertEqual(len(self.peer.wait_replies(2)), 2, "the dropped reply is not sent again")


class EventTest(MessagingTest):
    def agent_uuid(self):
        with open(os.path.join(WORKING_DIR, "AgencyUuid.dat"), "rb") as f:
            return str(uuid.UUID(bytes=f.read(16))).encode()

    def test_events_are_four_frames_numbered_from_zero(self):
        # An event published before the driver's publisher has connected is
        # lost: the first one would then not be number zero.
        self.peer.wait_publisher(timeout_s=60)
        envelope = self.request("PublishEvents", {"count": 3},
                                device={"printerID": {"serial": "S9", "name": "P9"}})
        events = self.peer.wait_events(3)
        expected_uuid = self.agent_uuid()
        self.assertRegex(expected_uuid.decode(), r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
        for n, frames in enumerate(events):
            self.assertEqual(len(frames), 4)
            topic, agent_uuid, sequence, payload = frames
            self.assertEqual(topic, b"NotifyStatus_" + self.identity)
            self.assertEqual(agent_uuid, expected_uuid)
            self.assertEqual(sequence, str(n).encode())
            event = json.loads(payload)["event"]
            self.assertEqual(event["args"], {"n": n})
            self.assertEqual(event["device"], {"printerID": {"serial": "S9", "name": "P9"}})
            self.assertRegex(event["id"], r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
            self.assertEqual(list(json.loads(payload)["event"]), ["args", "device", "id", "type"])
        self.peer.reply_for(envelope)


class NoticeTest(MessagingTest):
    def test_a_notice_is_one_broadcast_datagram(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("0.0.0.0", NOTICE_PORT))
        listener.settimeout(10)
        text = '<?xml version="1.0" encoding="utf-8"?>\n<notice media="changed"/>'
        self.request("Broadcast", {"text": text})
        data, _ = listener.recvfrom(65536)
        listener.close()
        self.assertEqual(data, text.encode())


def main():
    global DRIVER
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    args, rest = parser.parse_known_args()
    DRIVER = os.path.abspath(args.driver)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
