"""A short session with a running agent, played from the management program's
side: waits for the agent's announcement, sends a few requests and prints each
acknowledgement, reply and event. Runs inside the namespaces of nsrun (see
scripts/demo.sh); needs Debian's python3-zmq (/usr/bin/python3)."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sim"))
import mgmt_peer  # noqa: E402

PRINTER = {"printerID": {"serial": "", "name": "Demo Printer"}}
REQUESTS = [
    {"request": {"type": "GetStatus", "device": PRINTER, "args": {}, "id": "demo-1"}},
    {"request": {"type": "GetAttributes", "device": PRINTER, "args": {}, "id": "demo-2"}},
    {"request": {"type": "SetTime", "device": PRINTER, "args": {}, "id": "demo-3"}},
    {"request": {"type": "NoSuchCommand", "device": PRINTER, "args": {}, "id": "demo-4"}},
    "this is not JSON",
]


def main():
    with mgmt_peer.ManagementPeer() as peer:
        print("management program: waiting for the agent...", flush=True)
        identity = peer.wait_announcement(timeout_s=60)
        print("agent announced itself as", identity.decode())
        for request in REQUESTS:
            text = request if isinstance(request, str) else json.dumps(request)
            print("\nrequest:", text)
            envelope = peer.request(identity, text)
            print("ack:    ", mgmt_peer.ACK.decode())
            print("reply:  ", peer.reply_for(envelope, timeout_s=40).payload.decode())
        time.sleep(0.5)
        for frames in peer.events:
            print("event:  ", " | ".join(f.decode(errors="replace") for f in frames))
    return 0


if __name__ == "__main__":
    sys.exit(main())
