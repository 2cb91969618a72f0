"""The management program's side of the agent's three ZeroMQ endpoints.

It binds what the management program binds (ROUTER on 30551 for the
announcement, requests and acknowledgements, ROUTER on 30552 for replies,
SUB on 30553 for events), sends requests framed as the agent expects them
([agent identity][empty delimiter][envelope 1][envelope 2][JSON], with
non-empty envelope frames), checks every acknowledgement, answers every
reply in time and collects the events with their four frames.

Tests import ManagementPeer; run by hand it sends one request and prints the
acknowledgement, the reply and the events:

    /usr/bin/python3 tests/sim/mgmt_peer.py '{"request": {...}}'

Needs Debian's python3-zmq (run /usr/bin/python3).
"""

import argparse
import itertools
import json
import sys
import threading
import time

import zmq
import zmq.utils.monitor

REQUEST_PORT = 30551
REPLY_PORT = 30552
EVENT_PORT = 30553

READY = b"server replier ready.."
ACK = b'{ "ack": null }'
# What the peer answers a reply with; the agent discards it.
ANSWER = b"{}"
# The agent waits this long for the answer to a reply.
REPLY_WAIT_S = 0.5


class PeerError(AssertionError):
    """A frame the agent sent is not what the protocol says."""


class Reply:
    def __init__(self, frames, received_at):
        self.identity = frames[0]
        self.frames = frames
        self.received_at = received_at
        self.answered = False

    @property
    def envelope(self):
        return (self.frames[2], self.frames[3]) if len(self.frames) == 5 else None

    @property
    def payload(self):
        return self.frames[-1]

    def json(self):
        return json.loads(self.payload)


class ManagementPeer:
    """Binds the three endpoints; close() releases them.

    The request socket belongs to the calling thread. A background thread
    owns the reply and event sockets: it answers each reply as
    `answer_policy(index, reply)` says (seconds to wait before answering, or
    None for no answer; default: at once) and records replies, events and
    the reply socket's connection events.
    """

    def __init__(self, host="*", answer_policy=None):
        self._context = zmq.Context()
        self._envelopes = itertools.count(1)
        self.answer_policy = answer_policy or (lambda index, reply: 0)

        self.requests = self._bind(zmq.ROUTER, host, REQUEST_PORT)
        self.requests.setsockopt(zmq.ROUTER_MANDATORY, 1)
        self.requests.setsockopt(zmq.SNDHWM, 0)
        self.requests.setsockopt(zmq.RCVHWM, 0)
        self._replies = self._bind(zmq.ROUTER, host, REPLY_PORT)
        self._replies.setsockopt(zmq.ROUTER_MANDATORY, 1)
        # An agent that gave up on a reply sends the next one on a new socket
        # of the same identity, which may connect before this socket has let
        # go of the old connection: the newer one takes the identity over
        # instead of being ignored (and its reply lost).
        self._replies.setsockopt(zmq.ROUTER_HANDOVER, 1)
        self._reply_monitor = self._replies.get_monitor_socket(
            zmq.EVENT_ACCEPTED | zmq.EVENT_DISCONNECTED)
        self._events = self._bind(zmq.SUB, host, EVENT_PORT)
        self._events.setsockopt(zmq.SUBSCRIBE, b"")
        self._event_monitor = self._events.get_monitor_socket(zmq.EVENT_ACCEPTED)

        self._lock = threading.Condition()
        self.replies = []          # Reply, in arrival order
        self.events = []           # [topic, uuid, sequence, json] frames
        self.reply_connections = []  # ("accepted" | "disconnected", time)
        self.event_connections = 0   # publishers connected so far
        self._stop = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _bind(self, kind, host, port):
        sock = self._context.socket(kind)
        sock.setsockopt(zmq.LINGER, 0)
        sock.bind("tcp://%s:%d" % (host, port))
        return sock

    def close(self):
        with self._lock:
            self._stop = True
        self._thread.join()
        self.requests.close()
        self._context.term()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- request endpoint (calling thread) --

    def receive(self, timeout_s):
        """The next message on the request endpoint as frames, or None."""
        if not self.requests.poll(int(timeout_s * 1000)):
            return None
        return self.requests.recv_multipart()

    def wait_announcement(self, timeout_s=10):
        """Waits for "server replier ready.." and returns the agent identity."""
        frames = self.receive(timeout_s)
        if frames is None:
            raise PeerError("no announcement within %s s" % timeout_s)
        if len(frames) != 5 or frames[1] != b"" or frames[4] != READY:
            raise PeerError("not an announcement: %r" % frames)
        return frames[0]

    def new_envelope(self):
        n = next(self._envelopes)
        return (b"env1-%d" % n, b"env2-%d" % n)

    def send_frames(self, identity, frames):
        """Sends [identity][empty delimiter] + frames, as they are."""
        self.requests.send_multipart([identity, b""] + list(frames))

    def send_request(self, identity, payload, envelope=None):
        """Sends one request; returns its envelope (env1, env2)."""
        envelope = envelope or self.new_envelope()
        if isinstance(payload, (dict, list)):
            payload = json.dumps(payload)
        if isinstance(payload, str):
            payload = payload.encode()
        self.send_frames(identity, [envelope[0], envelope[1], payload])
        return envelope

    def expect_ack(self, identity, envelope, timeout_s=10):
        """Waits for the acknowledgement of the request sent with envelope."""
        frames = self.receive(timeout_s)
        expected = [identity, b"", envelope[0], envelope[1], ACK]
        if frames != expected:
            raise PeerError("acknowledgement %r, expected %r" % (frames, expected))

    def request(self, identity, payload, timeout_s=10):
        """Sends one request, checks its acknowledgement, returns the envelope."""
        envelope = self.send_request(identity, payload)
        self.expect_ack(identity, envelope, timeout_s)
        return envelope

    # -- reply and event endpoints (background thread's records) --

    def wait_replies(self, count, timeout_s=10):
        """The first `count` replies, waiting up to timeout_s for them."""
        with self._lock:
            if not self._lock.wait_for(lambda: len(self.replies) >= count, timeout_s):
                raise PeerError("%d replies within %s s, expected %d"
                                % (len(self.replies), timeout_s, count))
            return list(self.replies[:count])

    def reply_for(self, envelope, timeout_s=10):
        """The reply that carries envelope."""
        def find():
            return next((r for r in self.replies if r.envelope == tuple(envelope)), None)
        with self._lock:
            if not self._lock.wait_for(lambda: find() is not None, timeout_s):
                raise PeerError("no reply for %r within %s s" % (envelope, timeout_s))
            return find()

    def wait_events(self, count, timeout_s=10):
        with self._lock:
            if not self._lock.wait_for(lambda: len(self.events) >= count, timeout_s):
                raise PeerError("%d events within %s s, expected %d"
                                % (len(self.events), timeout_s, count))
            return list(self.events[:count])

    def wait_connections(self, kind, count, timeout_s=10):
        """Reply-socket connection events of one kind, at least count of them."""
        def matching():
            return [t for k, t in self.reply_connections if k == kind]
        with self._lock:
            if not self._lock.wait_for(lambda: len(matching()) >= count, timeout_s):
                raise PeerError("%d %s reply connections within %s s, expected %d"
                                % (len(matching()), kind, timeout_s, count))
            return matching()

    def wait_publisher(self, timeout_s=10):
        """Waits until a publisher has connected to the event endpoint."""
        with self._lock:
            if not self._lock.wait_for(lambda: self.event_connections > 0, timeout_s):
                raise PeerError("no publisher connected within %s s" % timeout_s)

    def connections(self, kind):
        with self._lock:
            return [t for k, t in self.reply_connections if k == kind]

    def _serve(self):
        poller = zmq.Poller()
        poller.register(self._replies, zmq.POLLIN)
        poller.register(self._events, zmq.POLLIN)
        poller.register(self._reply_monitor, zmq.POLLIN)
        poller.register(self._event_monitor, zmq.POLLIN)
        due = []  # (time, Reply) answers still to send
        while True:
            with self._lock:
                if self._stop:
                    break
            wait_ms = 10
            if due:
                wait_ms = max(0, min(wait_ms, int((min(d[0] for d in due) - time.monotonic()) * 1000)))
            ready = dict(poller.poll(wait_ms))
            now = time.monotonic()
            if self._replies in ready:
                reply = Reply(self._replies.recv_multipart(), now)
                with self._lock:
                    index = len(self.replies)
                    self.replies.append(reply)
                    self._lock.notify_all()
                delay = self.answer_policy(index, reply)
                if delay is not None:
                    due.append((now + delay, reply))
            if self._events in ready:
                frames = self._events.recv_multipart()
                with self._lock:
                    self.events.append(frames)
                    self._lock.notify_all()
            if self._reply_monitor in ready:
                event = zmq.utils.monitor.recv_monitor_message(self._reply_monitor)
                kind = "accepted" if event["event"] == zmq.EVENT_ACCEPTED else "disconnected"
                with self._lock:
                    self.reply_connections.append((kind, now))
                    self._lock.notify_all()
            if self._event_monitor in ready:
                zmq.utils.monitor.recv_monitor_message(self._event_monitor)
                with self._lock:
                    self.event_connections += 1
                    self._lock.notify_all()
            for entry in [d for d in due if d[0] <= time.monotonic()]:
                due.remove(entry)
                self._answer(entry[1])
        self._replies.disable_monitor()
        self._reply_monitor.close()
        self._events.disable_monitor()
        self._event_monitor.close()
        self._replies.close()
        self._events.close()

    def _answer(self, reply):
        try:
            self._replies.send_multipart([reply.identity, b"", b"answer-1", b"answer-2", ANSWER])
            reply.answered = True
        except zmq.ZMQError:
            pass  # the agent already gave up on it and closed its socket


def main():
    parser = argparse.ArgumentParser(description="Send one request to an agent and print what comes back.")
    parser.add_argument("request", help="the JSON request text")
    parser.add_argument("--wait", type=float, default=3.0, help="seconds to collect the reply and events")
    parser.add_argument("--host", default="*", help="interface to bind (default: all)")
    args = parser.parse_args()
    with ManagementPeer(host=args.host) as peer:
        print("waiting for the agent's announcement...", flush=True)
        identity = peer.wait_announcement(timeout_s=60)
        print("agent:", identity.decode(errors="replace"))
        try:
            # Events published before the subscription reaches the agent are lost.
            peer.wait_publisher(timeout_s=2)
            time.sleep(0.2)
        except PeerError:
            print("no event connection yet; events may be missed")
        envelope = peer.request(identity, args.request)
        print("ack:", ACK.decode())
        try:
            reply = peer.reply_for(envelope, timeout_s=args.wait)
            print("reply:", reply.payload.decode(errors="replace"))
        except PeerError as e:
            print("reply: none (%s)" % e)
        time.sleep(args.wait)
        for topic, uuid, sequence, payload in (e for e in peer.events if len(e) == 4):
            print("event:", topic.decode(errors="replace"), uuid.decode(), sequence.decode(),
                  payload.decode(errors="replace"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
