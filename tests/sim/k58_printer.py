"""A printer of the K58 family: the device ID of a VT-K58000 Series (or of
the VT-K63000, identify() or the command below) with the family's 50 media
banks, and the answer a K58 gives to a remote-mode block sent through its
SNMP command tunnel (the blocks themselves are in the simulator's request
list, target "remote").

Install it with --module k58_printer (or install_module(sim, "k58_printer"))
before the family's other modules: k58_k63 (for a K63), k58_status,
k58_media, k58_ops and k58_status_sheet.

Commands (command line, JSON lines):
  {"cmd": "k58_identify", "model": "VT-K63000 Series"}  {"ok": true}
  {"cmd": "k58_remote", "answer": "ok"|"silent"}        {"ok": true}
"""

import printer_sim

K58 = b"VT-K58000 Series"
K63 = b"VT-K63000 Series"
COMPATIBLE_ID = b"ZelkoK58"
BANKS = 50


def identify(sim, model=K58):
    """Makes sim a K58 family printer of model (bytes, as the device ID names it)."""
    sim.identify(model, COMPATIBLE_ID, BANKS)
    sim.k58_model = model


def tunnel_answer(block):
    """The printer's acknowledgement of a tunnelled remote-mode block."""
    return printer_sim.ANSWER_HEADER + bytes(block[:2]) + b":OK" + printer_sim.REPLY_END


def install(sim):
    identify(sim)
    sim.k58_remote_answer = "ok"

    def remote(block):
        if sim.k58_remote_answer == "silent":
            return printer_sim.DROP
        return tunnel_answer(block)

    sim.add_handler("remote", remote)


def command(sim, request):
    cmd = request.get("cmd")
    if cmd == "k58_identify":
        identify(sim, request.get("model", K58.decode()).encode())
    elif cmd == "k58_remote":
        sim.k58_remote_answer = request.get("answer", "ok")
    else:
        return None
    return {"ok": True}
