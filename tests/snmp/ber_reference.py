"""BER through pyasn1, an implementation independent of the agent's codec.
One element a line on standard input, one answer a line on standard output:

    ber_reference.py encode    JSON description -> hexadecimal encoding
    ber_reference.py decode    hexadecimal encoding -> JSON description

A description is a list [kind, value]: ["int", n], ["oid", "1.3.6"],
["octets", "hex"], ["null", ""], ["bits", "0101"], ["seq", [descriptions]].
A line that does not decode wholly is answered with "error". Run with
Debian's /usr/bin/python3.
"""

import json
import sys

from pyasn1.codec.ber import decoder, encoder
from pyasn1.type import univ


def build(description):
    kind, value = description
    if kind == "int":
        return univ.Integer(value)
    if kind == "oid":
        return univ.ObjectIdentifier(value)
    if kind == "octets":
        return univ.OctetString(hexValue=value)
    if kind == "null":
        return univ.Null("")
    if kind == "bits":
        return univ.BitString(binValue=value)
    if kind == "seq":
        seq = univ.Sequence()
        for i, child in enumerate(value):
            seq.setComponentByPosition(i, build(child))
        return seq
    raise ValueError(kind)


def describe(value):
    if isinstance(value, univ.Integer):
        return ["int", int(value)]
    if isinstance(value, univ.ObjectIdentifier):
        return ["oid", ".".join(str(arc) for arc in value.asTuple())]
    if isinstance(value, univ.Null):  # a subclass of OctetString
        return ["null", ""]
    if isinstance(value, univ.OctetString):
        return ["octets", value.asOctets().hex()]
    if isinstance(value, univ.BitString):
        return ["bits", "".join(str(bit) for bit in value)]
    if isinstance(value, (univ.Sequence, univ.SequenceOf)):
        return ["seq", [describe(value[i]) for i in range(len(value))]]
    raise ValueError(type(value).__name__)


def main(argv):
    for line in sys.stdin:
        line = line.strip()
        try:
            if argv[1] == "encode":
                print(encoder.encode(build(json.loads(line))).hex())
            else:
                value, rest = decoder.decode(bytes.fromhex(line))
                print("error" if rest else json.dumps(describe(value), separators=(",", ":")))
        except Exception:  # noqa: BLE001 - any failure is the answer "error"
            print("error")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
