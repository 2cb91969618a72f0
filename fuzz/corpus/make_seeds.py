#!/usr/bin/env python3
"""Writes the seed corpora of the structured fuzz targets (fuzz/corpus/<name>/)
from the printer simulator's own answers: its SNMP datagrams, the K47
module's status blocks, replies and media records, and those replies in the
IEEE 1284.4 packets a USB printer sends them in.

    /usr/bin/python3 fuzz/corpus/make_seeds.py   # rewrites every seed
"""
import os
import shutil
import socket
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "sim"))
import k27_media  # noqa: E402
import k27_status  # noqa: E402
import k47_media  # noqa: E402
import k47_status  # noqa: E402
import printer_sim  # noqa: E402
import snmp_codec  # noqa: E402

COMMAND = b"di\x01\x00\x01"  # the device-ID command the simulator answers


def sim_answers():
    """The datagrams the simulator sends for each kind of request."""
    sim = printer_sim.PrinterSim("127.0.0.1", snmp_port=0, lpd_port=0)
    k47_status.install(sim)
    sent = []
    sim._send = lambda sock, data, peer: sent.append(data)
    objects = {
        "status": printer_sim.OID_STATUS,
        "device_id": printer_sim.OID_DEVICE_ID,
        "identity": printer_sim.OID_IDENTITY,
        "mac": printer_sim.OID_MAC,
        "d4_device_id": printer_sim.D4_TUNNEL + tuple(COMMAND),
        "d4_ink_slots": printer_sim.D4_TUNNEL + tuple(k47_status.INK_SLOT_STATE),
        "d4_unknown_na": printer_sim.D4_TUNNEL + tuple(b"zz\x01\x00\x01"),
        "other_nosuch": (1, 3, 6, 1, 2, 1, 1, 1, 0),
    }
    answers = {}
    for request_id, (name, oid) in enumerate(objects.items(), start=1):
        request = snmp_codec.encode_message(request_id, [(oid, snmp_codec.encode_value("null"))],
                                            snmp_codec.GET_REQUEST)
        del sent[:]
        sim._answer(request, ("127.0.0.1", 40000))
        answers[name] = sent[0]
    sim._snmp.close()
    sim._lpd.close()
    return answers


def escp_replies():
    state = dict(k47_status.DEFAULT, inks=[[1, 1, 50, 40]], errors=[0x10, 0x20])
    return {
        "device_id": printer_sim.PrinterState().d4[COMMAND],
        "ink_slots": k47_status.ink_slot_reply([1, 1, 0, 1]),
        "error_info": k47_status.error_reply(state["errors"]),
        "long_term": k47_status.long_term_reply(3600, 12000, 42),
        "media_info": k47_status.media_info_reply([0, 1, 0, 2]),
        "media_ok": k47_media.OK,
        "media_na": k47_media.NA,
        "na": printer_sim.na_reply(b"st"),
    }


def status_blocks():
    states = {
        "idle": {},
        "printing": {"status": k47_status.PRINTING, "job": "report.pdf", "warnings": [0x10]},
        "heater": {"heater": [1, 40, 35, True], "paper_remain": [1, 1200], "cleaning_time": 30,
                   "tanks": [1, 2], "replacement": 3, "event_mark": [1, 2]},
    }
    return {name: k47_status.status_block(s) for name, s in states.items()}


def d4_packet(socket_id, payload, credit=1):
    length = 6 + len(payload)
    return bytes([socket_id, socket_id, length >> 8, length & 0xFF, credit, 0]) + payload


def transaction_answer(body):
    return d4_packet(0, bytes(body))


def control_session(reply, status):
    """The printer's side of one USB session for the control-answer target:
    each IN transfer as a length byte and its bytes; 0 is a transfer that
    times out empty."""
    control, data = 0x02, 0x40
    answers = [
        b"",  # the drain before entry
        transaction_answer([0x80, 0x00, 0x10]),  # entry
        transaction_answer([0x80, 0x00, 0x10]),  # init
        transaction_answer([0x89, 0x00, control]),
        transaction_answer([0x89, 0x00, data]),
        transaction_answer([0x81, 0x00, control, control, 0x02, 0x00, 0x02, 0x00, 0x00, 0x08, 0, 0]),
        transaction_answer([0x81, 0x00, data, data, 0x10, 0x00, 0x02, 0x00, 0x00, 0x08, 0, 0]),
        transaction_answer([0x83, 0x00, control, control]),  # credit
        transaction_answer([0x84, 0x00, control, control, 0x00, 0x08]),  # credit request
        b"",  # the drain before the command
        transaction_answer([0x83, 0x00, control, control]),
        d4_packet(control, reply),
        b"",  # the drain before the remote block
        transaction_answer([0x83, 0x00, data, data]),
        d4_packet(data, status),
        transaction_answer([0x82, 0x00, control, control]),
        transaction_answer([0x82, 0x00, data, data]),
    ]
    session = bytes([0x01])  # a printer interface with its data channel
    for answer in answers:
        for at in range(0, max(len(answer), 1), 255):
            chunk = answer[at:at + 255]
            session += bytes([len(chunk)]) + chunk
    return session


def media_records():
    return {
        "bank_01": k47_media.record(k47_media.first_bank_items(1)),
        "bank_17": k47_media.record(k47_media.first_bank_items(17)),
        "default_3": k47_media.record(k47_media.first_default_items(3)),
    }


def k27_status_blocks():
    """K27 status blocks without their "@BDC ST2\r\n": 4 and 6 inks, an
    error with a tank and the other records, an ink record of entry size 7."""
    states = {
        "idle": {},
        "six_inks": {"inks": [[1, 1, 80, 70], [2, 2, 0, 70], [3, 3, 105, 70], [4, 4, 3, 70],
                              [5, 5, 103, 70], [6, 6, 97, 70]], "warnings": [21, 32]},
        "error": {"status": 0, "tanks": [60], "cleaning_time": 30, "paper_remain": [1, 500],
                  "event_mark": [3, 4], "replacement": 40},
        "bad_ink": {"ink_record": "07" + "32" * 42},
    }
    return {name: printer_sim.make_status(k27_status.status_records(state))[len(b"@BDC ST2\r\n"):]
            for name, state in states.items()}


def k27_media_records():
    return {
        "bank_03": k47_media.record(k27_media.first_bank_items(3)),
        "default_2": k47_media.record(k27_media.first_default_items(2)),
    }


def k58_ink_slot_replies():
    """Answers to the K58 ink slot query: states, none, a count beyond the
    states, and refusals that echo four bytes, one of them the whole answer
    without states."""
    head, end = b"@BDC PS\r\nex:", b";\x0c"
    return {
        "answer": head + bytes([0x00, 0x08, 1, 0, 1, 1, 1, 1, 1, 1]) + end,
        "none": head + bytes([0x00, 0x00]) + end,
        "count_beyond": head + bytes([0x08, 0x05, 0x00, 0x01]) + end,
        "echoed_refusal": head + bytes([0x00, 0x47, 0x00, 0x00]) + b"NA" + end,
        "echoing_no_states": head + bytes([0x00, 0x00]) + end + b"NA" + end,
    }


def h41_query_replies():
    """Answers to the H41 warning and ink-cartridge queries, and refusals."""
    head, end = b"@BDC PS\r\nex:", b";\x0c"
    return {
        "warnings": head + bytes([0x04, 0x00, 0x00, 0x00, 0x02, 0x05]) + end,
        "cartridges": head + bytes([0x19, 0x00, 0x04]) + bytes(range(24)) + end,
        "empty": head + bytes([0x00, 0x00]) + end,
        "refused": b"ex:NA" + end,
        "refused_with_header": head + b"NA" + end,
    }


def corpora():
    answers = sim_answers()
    replies = escp_replies()
    blocks = status_blocks()
    snmp = {name: data for name, data in answers.items()}
    return {
        "snmp_response": snmp,
        "ber_decoder": snmp,
        "lan_search_reply": {"device_id": answers["device_id"], "status": answers["status"]},
        "secure_pdu_check": snmp,
        # The command's length, the command, then the tunnel's answer.
        "snmp_command_reply": {
            name: bytes([len(COMMAND)]) + COMMAND + answers[name]
            for name in ("d4_device_id", "d4_ink_slots", "d4_unknown_na")
        },
        "escp_reply": replies,
        # Three steering bytes, then the block without its "@BDC ST2\r\n".
        "status_reply": {name: b"\x00\x01\x01" + block[len(b"@BDC ST2\r\n"):]
                         for name, block in blocks.items()},
        # Need and step bytes, then the reply in its 1284.4 data packet.
        "d4_reply_reader": {
            "command_" + name: bytes([0, 0]) + d4_packet(0x02, reply)
            for name, reply in replies.items()
        },
        "d4_control_answer": {
            "session": control_session(replies["device_id"], b"@BDC PS\r\nST:OK;"),
        },
        "media_info": media_records(),
        # What the database's date columns hold.
        "stored_timestamp": {"stored": b"2024-07-15 10:20:30.007", "epoch": b"1970-01-01 00:00:00"},
        # Two steering bytes (read result, an error code), then the block.
        "k27_status_record": {name: b"\x00\x1a" + block
                              for name, block in k27_status_blocks().items()},
        "k27_media_items": k27_media_records(),
        "k58_ink_slot_reply": k58_ink_slot_replies(),
        "h41_query_reply": h41_query_replies(),
    }


def main():
    for target, seeds in corpora().items():
        directory = os.path.join(HERE, target)
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(directory)
        for name, data in seeds.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
