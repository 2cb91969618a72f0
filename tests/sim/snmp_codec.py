"""SNMPv1 messages through pyasn1, an encoder and decoder independent of the
agent's own BER code: the printer simulator speaks SNMP with it, and the
unit tests check the agent's requests and reader against it.

Command line (hexadecimal in and out, JSON for the structure):

    /usr/bin/python3 tests/sim/snmp_codec.py decode 302802...
    /usr/bin/python3 tests/sim/snmp_codec.py encode '{"requestId": 1, ...}'

Needs Debian's python3-pyasn1 (run /usr/bin/python3).
"""

import json
import sys

from pyasn1.codec.ber import decoder, encoder
from pyasn1.type import namedtype, tag, univ

GET_REQUEST = 0
GET_NEXT_REQUEST = 1
GET_RESPONSE = 2

# Error statuses of RFC 1157.
NO_ERROR = 0
NO_SUCH_NAME = 2


class VarBind(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType("name", univ.ObjectIdentifier()),
        namedtype.NamedType("value", univ.Any()),
    )


class VarBindList(univ.SequenceOf):
    componentType = VarBind()


def _pdu_class(number):
    class Pdu(univ.Sequence):
        tagSet = univ.Sequence.tagSet.tagImplicitly(
            tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, number))
        componentType = namedtype.NamedTypes(
            namedtype.NamedType("request-id", univ.Integer()),
            namedtype.NamedType("error-status", univ.Integer()),
            namedtype.NamedType("error-index", univ.Integer()),
            namedtype.NamedType("variable-bindings", VarBindList()),
        )
    return Pdu


PDUS = {n: _pdu_class(n) for n in (GET_REQUEST, GET_NEXT_REQUEST, GET_RESPONSE)}


class Message(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType("version", univ.Integer()),
        namedtype.NamedType("community", univ.OctetString()),
        namedtype.NamedType("data", univ.Any()),
    )


class DecodeError(ValueError):
    pass


def oid_text(arcs):
    return ".".join(str(a) for a in arcs)


def encode_value(kind, value=b""):
    """The BER encoding of one binding value: "octets", "null", "integer",
    or "noSuchObject" (the SNMPv2 exception [0x80])."""
    if kind == "octets":
        return encoder.encode(univ.OctetString(value))
    if kind == "null":
        return encoder.encode(univ.Null(""))
    if kind == "integer":
        return encoder.encode(univ.Integer(value))
    if kind == "noSuchObject":
        return b"\x80\x00"
    raise ValueError(kind)


def encode_message(request_id, bindings, pdu=GET_RESPONSE, error_status=0, error_index=0,
                   version=0, community=b"public"):
    """bindings: [(dotted oid text or arcs, encoded value bytes)]."""
    body = PDUS[pdu]()
    body["request-id"] = request_id
    body["error-status"] = error_status
    body["error-index"] = error_index
    binds = body["variable-bindings"]
    for i, (oid, value) in enumerate(bindings):
        vb = VarBind()
        vb["name"] = univ.ObjectIdentifier(oid)
        vb["value"] = univ.Any(value)
        binds[i] = vb
    message = Message()
    message["version"] = version
    message["community"] = community
    message["data"] = univ.Any(encoder.encode(body))
    return encoder.encode(message)


def _decode_value(raw):
    raw = bytes(raw)
    if raw[:1] == b"\x04":
        return "octets", bytes(decoder.decode(raw, asn1Spec=univ.OctetString())[0])
    if raw[:1] == b"\x05":
        return "null", b""
    if raw[:1] == b"\x02":
        return "integer", int(decoder.decode(raw, asn1Spec=univ.Integer())[0])
    return "other", raw


def decode_message(data):
    """A dict of the message's fields; raises DecodeError when it is no
    SNMPv1/v2c message of the PDUs above, or has bytes after its end."""
    try:
        message, rest = decoder.decode(bytes(data), asn1Spec=Message())
        if rest:
            raise DecodeError("bytes after the message")
        raw_pdu = bytes(message["data"])
        number = raw_pdu[0] & 0x1F if raw_pdu else -1
        if raw_pdu[:1] and raw_pdu[0] & 0xE0 != 0xA0 or number not in PDUS:
            raise DecodeError("unknown PDU")
        body, rest = decoder.decode(raw_pdu, asn1Spec=PDUS[number]())
        if rest:
            raise DecodeError("bytes after the PDU")
    except DecodeError:
        raise
    except Exception as e:  # pyasn1 raises its own error kinds
        raise DecodeError(str(e)) from e
    bindings = []
    for vb in body["variable-bindings"]:
        kind, value = _decode_value(vb["value"])
        bindings.append({"oid": tuple(vb["name"]), "kind": kind, "value": value})
    return {
        "version": int(message["version"]),
        "community": bytes(message["community"]),
        "pdu": number,
        "requestId": int(body["request-id"]),
        "errorStatus": int(body["error-status"]),
        "errorIndex": int(body["error-index"]),
        "bindings": bindings,
    }


def _jsonable(decoded):
    out = dict(decoded)
    out["community"] = decoded["community"].decode("latin-1")
    out["bindings"] = [{
        "oid": oid_text(b["oid"]),
        "kind": b["kind"],
        "value": b["value"].hex() if isinstance(b["value"], bytes) else b["value"],
    } for b in decoded["bindings"]]
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == "decode":
        try:
            print(json.dumps(_jsonable(decode_message(bytes.fromhex(argv[2])))))
        except DecodeError as e:
            print(json.dumps({"error": str(e)}))
        return 0
    if len(argv) == 3 and argv[1] == "encode":
        spec = json.loads(argv[2])
        bindings = [(b["oid"], encode_value(b["kind"], bytes.fromhex(b.get("value", ""))
                                            if b["kind"] == "octets" else b.get("value", 0)))
                    for b in spec["bindings"]]
        print(encode_message(spec["requestId"], bindings, spec.get("pdu", GET_RESPONSE),
                             spec.get("errorStatus", 0), spec.get("errorIndex", 0),
                             spec.get("version", 0)).hex())
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
