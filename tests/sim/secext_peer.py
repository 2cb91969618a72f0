"""A printer that uses SecurityExt, for the tests of the agent's secured SNMP
channel: SNMPv1 on UDP, secured requests inside the envelope, the four-phase
password login, secured D4 commands and the logout.

What it answers:
  - a plain GetRequest of zlkSnmpMibAccessZMAUTHEnable: an INTEGER (0 unless
    told otherwise; set zmauth None to answer noSuchName);
  - a GetRequest whose one object is the secure-message object with an
    OCTET STRING envelope: it unwraps the envelope (mode 0: no MAC, no
    cipher; mode 2: HMAC-SHA256 under the password, AES-128-CBC under the
    first 16 bytes of the login's shared secret), decodes the inner PDU and
    answers with an envelope of the same kinds around a GetResponse of the
    inner request id:
      phase 1  SET loginParameter = 20, loginControl = 3 (in this order):
               starts a login and draws a fresh nonce;
      phase 2  GET loginNonce: the nonce;
      phase 3  SET loginProof (129 bytes: client point, nonce buffer, HMAC):
               checked against the password's login key (its bytes up to the
               first zero, at most 254); a wrong proof answers status 101;
      phase 4  GET printerKey: the printer's P-256 point; the session keys
               exist from here on;
      d4       GET of the secured D4 prefix followed by the command bytes
               (mode 2): 00, the answer from the D4 table, one trailing byte;
      logout   SET loginControl = 4 (mode 2): ends the session;
    an envelope in mode 2 that does not verify or decrypt answers status 101;
  - anything else is left to the simulator.

It records every request (requests()) and can be told to misbehave for the
next `count` requests of a target or for ever (fault()):
  status101, status201 (the envelope's status, no payload), wrong_inner_id
  (the inner response carries another id), wrong_outer_id (the outer one),
  bad_mac (one MAC byte flipped), inner_error (inner error status 5),
  drop (no answer), nonce:N (on login1: the login's nonce has N bytes),
  point_short (a 64-byte point), point_off_curve (65 bytes not on P-256).
Targets: "login1" .. "login4", "d4", "logout", "zmauth" (drop only), "other"
(a secured request of none of these), "any" (every secured request).

It lives inside the printer simulator (tests/sim/printer_sim.py), on the
simulated printer's address, through the simulator's "message" handler:

    import printer_sim, secext_peer
    sim = printer_sim.PrinterSim("127.0.0.5")
    peer = secext_peer.install(sim, password=b"secret")
    peer.set_d4(b"vi\\x01\\x00\\x00", b"@BDC PS\\r\\nvi:00:1.00;\\x0c")
    peer.fault("login3", "status201", count=1)
    sim.start() ... peer.requests(); sim.stop()

or from the simulator's command line (printer_sim.py --module secext_peer),
which then also takes these JSON commands:
  {"cmd": "secext_d4", "request": HEX, "reply": HEX, "raw": false}
  {"cmd": "secext_fault", "target": T, "kind": K, "count": N}
  {"cmd": "secext_clear_faults"}   {"cmd": "secext_clear"}
  {"cmd": "secext_password", "value": HEX}
  {"cmd": "secext_zmauth", "value": N or null}
  {"cmd": "secext_requests"}   {"cmd": "secext_session"}
The password is "password" until one is set.

Without a simulator it checks and makes single envelopes:

    /usr/bin/python3 tests/sim/secext_peer.py unwrap --mac-key HEX \\
        --cipher-key HEX ENVELOPE_HEX
    /usr/bin/python3 tests/sim/secext_peer.py wrap --client-id HEX \\
        --mode 0|2 [--mac-key HEX --cipher-key HEX] [--status N] PAYLOAD_HEX

The first prints the envelope's fields and plaintext as JSON ({"error": ...}
when it does not parse), the second the envelope the printer would send.

Needs Debian's python3-pyasn1 and python3-cryptography (run /usr/bin/python3).
"""

import argparse
import hashlib
import hmac
import json
import os
import sys
import threading

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from pyasn1.codec.ber import decoder, encoder
from pyasn1.type import univ

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import printer_sim  # noqa: E402
import snmp_codec  # noqa: E402

ACCESS = printer_sim.ENTERPRISE + (1, 1, 3, 1)
OID_ZMAUTH_ENABLE = ACCESS + (2, 33, 0)
SECURITY_EXT = ACCESS + (30, 2)
OID_SECURE_MESSAGE = SECURITY_EXT + (1, 0)
OID_LOGIN_CONTROL = SECURITY_EXT + (2, 0)
OID_LOGIN_PARAMETER = SECURITY_EXT + (3, 0)
OID_LOGIN_NONCE = SECURITY_EXT + (7, 0)
OID_LOGIN_PROOF = SECURITY_EXT + (8, 0)
OID_PRINTER_KEY = SECURITY_EXT + (9, 0)
# The secured sibling of the simulator's D4 tunnel.
D4_SECURE = printer_sim.PRINTER_OBJECTS + (44, 1, 1, 3, 1)

LOGIN_START = 3
LOGIN_END = 4
LOGIN_PARAMETER = 20

# Inner PDU types.
GET_REQUEST = 0
GET_RESPONSE = 2
SET_REQUEST = 3

# Envelope kinds: (MAC kind, cipher kind).
MODE_0 = (1, 0)
MODE_2 = (2, 3)
MAC_SIZE = 32
IV_SIZE = 16
BLOCK = 16
NONCE_BUFFER = 32
POINT_SIZE = 65
PROOF_SIZE = POINT_SIZE + NONCE_BUFFER + MAC_SIZE
LOGIN_KEY_LIMIT = 254

STATUS_BAD_PASSWORD = 101
STATUS_CONFLICT = 201

# The byte behind a D4 answer; the channel drops it.
D4_TRAILER = b"\x00"

TARGETS = ("login1", "login2", "login3", "login4", "d4", "logout", "other", "zmauth", "any")
KINDS = ("status101", "status201", "wrong_inner_id", "wrong_outer_id", "bad_mac",
         "inner_error", "drop", "nonce", "point_short", "point_off_curve")


class EnvelopeError(ValueError):
    pass


# -- envelope --------------------------------------------------------------

def write_tlv(tag_byte, value):
    value = bytes(value)
    n = len(value)
    if n < 0x80:
        length = bytes([n])
    else:
        digits = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(digits)]) + digits
    return bytes([tag_byte]) + length + value


def read_tlv(data, pos):
    """(tag, value, value start, next position)."""
    if pos + 2 > len(data):
        raise EnvelopeError("field cut short at %d" % pos)
    tag_byte = data[pos]
    first = data[pos + 1]
    pos += 2
    if first < 0x80:
        length = first
    else:
        count = first & 0x7F
        if pos + count > len(data):
            raise EnvelopeError("length cut short")
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    if pos + length > len(data):
        raise EnvelopeError("value reaches past the data")
    return tag_byte, data[pos:pos + length], pos, pos + length


def fill_block(data):
    k = (-len(data)) % BLOCK
    return data + bytes([k]) * k


def strip_block(data):
    if not data:
        return data
    c = data[-1]
    if c == 0 or c >= BLOCK:
        return data
    run = 0
    for b in reversed(data):
        if b != c:
            break
        run += 1
    return data[:-c] if run == c else data


def mac_of(envelope, mac_start, key):
    zeroed = envelope[:mac_start] + bytes(MAC_SIZE) + envelope[mac_start + MAC_SIZE:]
    return hmac.new(key, zeroed, hashlib.sha256).digest()


def aes_cbc(key, iv, data, encrypt):
    cipher = Cipher(algorithms.AES(key[:16]), modes.CBC(iv))
    op = cipher.encryptor() if encrypt else cipher.decryptor()
    return op.update(data) + op.finalize()


def wrap(payload, client_id, kinds, mac_key=b"", cipher_key=b"", status=0, iv=None):
    """An envelope as the printer sends it."""
    mac_kind, cipher_kind = kinds
    out = write_tlv(0x04, client_id) + write_tlv(0x04, bytes(kinds))
    mac_start = len(out) + 2
    out += write_tlv(0x04, bytes(MAC_SIZE) if mac_kind == 2 else b"")
    if cipher_kind == 3:
        iv = iv if iv is not None else os.urandom(IV_SIZE)
        out += write_tlv(0x04, iv)
    else:
        out += write_tlv(0x04, b"")
    out += write_tlv(0x02, status.to_bytes(max(1, (status.bit_length() + 8) // 8), "big",
                                           signed=True))
    if cipher_kind == 3:
        out += write_tlv(0x04, aes_cbc(cipher_key, iv, fill_block(payload), True)
                         if payload else b"")
    else:
        out += payload
    if mac_kind == 2:
        out = out[:mac_start] + mac_of(out, mac_start, mac_key) + out[mac_start + MAC_SIZE:]
    return out


def unwrap(envelope, mac_key=b"", cipher_key=b""):
    """The fields of a client's envelope; raises EnvelopeError when it does
    not parse. "verified" is False when the MAC (mode 2) does not match."""
    envelope = bytes(envelope)
    fields = {}
    _, client_id, _, pos = read_tlv(envelope, 0)
    _, kinds, _, pos = read_tlv(envelope, pos)
    if len(kinds) != 2:
        raise EnvelopeError("kinds field of %d bytes" % len(kinds))
    _, mac, mac_start, pos = read_tlv(envelope, pos)
    _, iv, _, pos = read_tlv(envelope, pos)
    status_tag, status, _, pos = read_tlv(envelope, pos)
    fields.update(clientId=client_id, kinds=tuple(kinds), mac=mac, iv=iv,
                  statusTag=status_tag, status=int.from_bytes(status, "big", signed=True),
                  statusBytes=status, body=envelope[pos:])
    verified = None
    if kinds[0] == 2:
        verified = len(mac) == MAC_SIZE and hmac.compare_digest(
            mac, mac_of(envelope, mac_start, mac_key))
    fields["verified"] = verified
    body = envelope[pos:]
    if kinds[1] == 0:
        fields["plaintext"] = body
    elif kinds[1] == 3:
        _, ciphertext, _, _ = read_tlv(body, 0)
        fields["ciphertext"] = ciphertext
        if len(iv) != IV_SIZE or len(ciphertext) % BLOCK or len(cipher_key) < 16:
            raise EnvelopeError("cipher fields of the wrong size")
        fields["plaintext"] = strip_block(aes_cbc(cipher_key, iv, ciphertext, False))
    else:
        raise EnvelopeError("cipher kind %d" % kinds[1])
    return fields


# -- inner PDUs ------------------------------------------------------------

INNER_PDUS = {n: snmp_codec._pdu_class(n) for n in (GET_REQUEST, GET_RESPONSE, SET_REQUEST)}


def decode_pdu(raw):
    raw = bytes(raw)
    if not raw or raw[0] & 0xE0 != 0xA0 or raw[0] & 0x1F not in INNER_PDUS:
        raise EnvelopeError("no PDU")
    number = raw[0] & 0x1F
    try:
        body, rest = decoder.decode(raw, asn1Spec=INNER_PDUS[number]())
    except Exception as e:  # pyasn1 raises its own error kinds
        raise EnvelopeError(str(e)) from e
    if rest:
        raise EnvelopeError("bytes after the PDU")
    bindings = []
    for vb in body["variable-bindings"]:
        kind, value = snmp_codec._decode_value(vb["value"])
        bindings.append({"oid": tuple(vb["name"]), "kind": kind, "value": value})
    return {"pdu": number, "requestId": int(body["request-id"]),
            "errorStatus": int(body["error-status"]), "bindings": bindings}


def encode_pdu(number, request_id, bindings, error_status=0):
    body = INNER_PDUS[number]()
    body["request-id"] = request_id
    body["error-status"] = error_status
    body["error-index"] = 1 if error_status else 0
    binds = body["variable-bindings"]
    for i, (oid, value) in enumerate(bindings):
        vb = snmp_codec.VarBind()
        vb["name"] = univ.ObjectIdentifier(oid)
        vb["value"] = univ.Any(value)
        binds[i] = vb
    return encoder.encode(body)


def point_of(private_key):
    return private_key.public_key().public_bytes(serialization.Encoding.X962,
                                                 serialization.PublicFormat.UncompressedPoint)


def login_key(password):
    return bytes(password).split(b"\x00", 1)[0][:LOGIN_KEY_LIMIT]


# -- the printer -----------------------------------------------------------

class Fault:
    def __init__(self, target, kind, count=None):
        name = kind.split(":", 1)[0]
        if target not in TARGETS or name not in KINDS:
            raise ValueError("unknown fault %r on %r" % (kind, target))
        self.target, self.kind, self.count = target, kind, count

    def applies(self, target):
        fits = self.target in (target, "any")
        return fits and (self.count is None or self.count > 0)


class Session:
    """One login as the printer sees it."""

    def __init__(self):
        self.nonce = b""
        self.key = None          # the printer's private key
        self.client_point = b""
        self.secret = b""        # the agreed secret; empty until phase 3 passed


class SecExtPeer:
    """The SecurityExt side of one simulated printer: answer(message) is
    the simulator's "message" handler. Thread-safe."""

    def __init__(self, password=b"password", nonce_size=NONCE_BUFFER, zmauth=0):
        self.password = bytes(password)
        self.nonce_size = nonce_size
        self.zmauth = zmauth
        self.d4 = {}
        self.session = None
        self._lock = threading.Lock()
        self._faults = []
        self._requests = []

    def set_d4(self, command, answer, raw=False):
        """The answer to a secured D4 command; sent behind 00 and before the
        trailing byte, or as it is when raw."""
        with self._lock:
            self.d4[bytes(command)] = (bytes(answer), raw)

    def set_password(self, password):
        with self._lock:
            self.password = bytes(password)

    def set_zmauth(self, value):
        with self._lock:
            self.zmauth = value

    def fault(self, target, kind, count=None):
        with self._lock:
            self._faults.append(Fault(target, kind, count))

    def clear_faults(self):
        with self._lock:
            self._faults = []

    def clear(self):
        with self._lock:
            self._requests = []

    def requests(self):
        """Every secured request in order: dicts with "requestId" (outer),
        "envelope" (its fields, see unwrap), "inner" (the decoded inner PDU),
        "target" and "answered" (the fault applied, or "ok"). The
        simulator's requests() holds the datagrams."""
        with self._lock:
            return [dict(r) for r in self._requests]

    def session_keys(self):
        """(client point, nonce, secret) of the current login, or None."""
        with self._lock:
            s = self.session
            return None if s is None else (s.client_point, s.nonce, s.secret)

    # -- answering --------------------------------------------------------

    def _take_fault(self, target):
        with self._lock:
            for f in self._faults:
                if f.applies(target):
                    if f.count is not None:
                        f.count -= 1
                    return f
        return None

    def answer(self, message):
        """The answering datagram of a decoded SNMP message, b"" for none,
        or None when the message is not for SecurityExt."""
        if message["pdu"] != snmp_codec.GET_REQUEST or len(message["bindings"]) != 1:
            return None
        binding = message["bindings"][0]
        if binding["oid"] == OID_ZMAUTH_ENABLE:
            fault = self._take_fault("zmauth")
            if fault is not None and fault.kind == "drop":
                return b""
            with self._lock:
                value = self.zmauth
            if value is None:
                return self._plain(message, snmp_codec.encode_value("null"),
                                   snmp_codec.NO_SUCH_NAME)
            return self._plain(message, snmp_codec.encode_value("integer", value))
        if binding["oid"] != OID_SECURE_MESSAGE or binding["kind"] != "octets":
            return None
        record = {"requestId": message["requestId"], "envelope": None, "inner": None,
                  "target": None, "answered": None}
        with self._lock:
            self._requests.append(record)
        return self._secured(message, binding["value"], record)

    @staticmethod
    def _plain(message, value, status=0):
        oid = message["bindings"][0]["oid"]
        return snmp_codec.encode_message(message["requestId"], [(oid, value)],
                                         snmp_codec.GET_RESPONSE, status, 1 if status else 0,
                                         message["version"], message["community"])

    def _secured(self, message, envelope, record):
        with self._lock:
            password = self.password
            secret = self.session.secret if self.session is not None else b""
        try:
            fields = unwrap(envelope, password, secret)
            record["envelope"] = fields
            inner = decode_pdu(fields["plaintext"])
            record["inner"] = inner
        except EnvelopeError as e:
            record["envelope"] = record["envelope"] or {"error": str(e)}
            fields = record["envelope"]
            inner = None
        kinds = fields.get("kinds", MODE_0)
        client_id = fields.get("clientId", b"")
        target = self._target_of(inner, kinds)
        record["target"] = target
        fault = self._take_fault(target)
        kind = fault.kind if fault is not None else None
        if kind == "drop":
            record["answered"] = "drop"
            return b""

        status = 0
        bindings = []
        if kind == "status101":
            status = STATUS_BAD_PASSWORD
        elif kind == "status201":
            status = STATUS_CONFLICT
        elif inner is None or kinds == MODE_2 and not fields.get("verified"):
            status = STATUS_BAD_PASSWORD
        else:
            status, bindings = self._serve_inner(target, inner, kind)

        with self._lock:
            secret_now = self.session.secret if self.session is not None else secret
            if target == "logout" and status == 0:
                self.session = None
        reply_pdu = b""
        if status == 0:
            inner_id = inner["requestId"]
            if kind == "wrong_inner_id":
                inner_id += 1
            reply_pdu = encode_pdu(GET_RESPONSE, inner_id, bindings,
                                   5 if kind == "inner_error" else 0)
        # A logout is answered under the keys it was sent with.
        out = wrap(reply_pdu, client_id, kinds, password, secret if target == "logout"
                   else secret_now, status)
        if kind == "bad_mac" and kinds[0] == 2:
            at = 2 + len(client_id) + 4 + 2
            out = out[:at] + bytes([out[at] ^ 0x01]) + out[at + 1:]
        request_id = message["requestId"] + (1 if kind == "wrong_outer_id" else 0)
        record["answered"] = kind or "ok"
        return snmp_codec.encode_message(
            request_id, [(OID_SECURE_MESSAGE, snmp_codec.encode_value("octets", out))],
            snmp_codec.GET_RESPONSE, 0, 0, message["version"], message["community"])

    @staticmethod
    def _target_of(inner, kinds):
        if inner is None:
            return "other"
        oids = [b["oid"] for b in inner["bindings"]]
        if inner["pdu"] == SET_REQUEST and OID_LOGIN_CONTROL in oids:
            control = [b["value"] for b in inner["bindings"] if b["oid"] == OID_LOGIN_CONTROL]
            return "logout" if control == [LOGIN_END] else "login1"
        if oids == [OID_LOGIN_NONCE]:
            return "login2"
        if oids == [OID_LOGIN_PROOF]:
            return "login3"
        if oids == [OID_PRINTER_KEY]:
            return "login4"
        if len(oids) == 1 and oids[0][:len(D4_SECURE)] == D4_SECURE:
            return "d4"
        return "other"

    def _serve_inner(self, target, inner, kind):
        """(envelope status, response bindings)."""
        echo = [(b["oid"], snmp_codec.encode_value(
            b["kind"] if b["kind"] in ("octets", "integer") else "null", b["value"]))
            for b in inner["bindings"]]
        with self._lock:
            if target == "login1":
                expected = [(OID_LOGIN_PARAMETER, LOGIN_PARAMETER), (OID_LOGIN_CONTROL, LOGIN_START)]
                got = [(b["oid"], b["value"]) for b in inner["bindings"]]
                if got != expected:
                    return 0, echo
                self.session = Session()
                size = self.nonce_size
                if kind and kind.startswith("nonce:"):
                    size = int(kind.split(":", 1)[1])
                self.session.nonce = os.urandom(size)
                return 0, echo
            session = self.session
            if target == "login2":
                if session is None:
                    return STATUS_BAD_PASSWORD, []
                return 0, [(OID_LOGIN_NONCE, snmp_codec.encode_value("octets", session.nonce))]
            if target == "login3":
                if session is None:
                    return STATUS_BAD_PASSWORD, []
                proof = inner["bindings"][0]["value"]
                if not self._proof_holds(proof, session):
                    return STATUS_BAD_PASSWORD, []
                session.client_point = proof[:POINT_SIZE]
                session.key = ec.generate_private_key(ec.SECP256R1())
                client = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(),
                                                                      session.client_point)
                session.secret = session.key.exchange(ec.ECDH(), client)
                return 0, echo
            if target == "login4":
                if session is None or session.key is None:
                    return STATUS_BAD_PASSWORD, []
                point = point_of(session.key)
                if kind == "point_short":
                    point = point[:POINT_SIZE - 1]
                elif kind == "point_off_curve":
                    point = point[:-1] + bytes([point[-1] ^ 0x01])
                return 0, [(OID_PRINTER_KEY, snmp_codec.encode_value("octets", point))]
            if target == "d4":
                oid = inner["bindings"][0]["oid"]
                command = bytes(oid[len(D4_SECURE):])
                answer, raw = self.d4.get(command, (bytes(command[:2]) + b":NA;\x0c", False))
                value = answer if raw else b"\x00" + answer + D4_TRAILER
                return 0, [(oid, snmp_codec.encode_value("octets", value))]
        return 0, echo

    def _proof_holds(self, proof, session):
        if len(proof) != PROOF_SIZE:
            return False
        nonce_buffer = session.nonce[:NONCE_BUFFER].ljust(NONCE_BUFFER, b"\x00")
        if proof[POINT_SIZE:POINT_SIZE + NONCE_BUFFER] != nonce_buffer:
            return False
        expected = hmac.new(login_key(self.password), proof[:POINT_SIZE + NONCE_BUFFER],
                            hashlib.sha256).digest()
        if not hmac.compare_digest(expected, proof[POINT_SIZE + NONCE_BUFFER:]):
            return False
        try:
            ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), proof[:POINT_SIZE])
        except ValueError:
            return False
        return True


# -- simulator module and command line -------------------------------------

def install(sim, password=b"password"):
    """Makes the simulator a SecurityExt printer: a SecExtPeer answers its
    secured requests through the "message" handler. Returns the peer."""
    peer = SecExtPeer(password)
    sim.secext = peer
    sim.add_handler("message", peer.answer)
    return peer


def _with_oid_texts(record):
    inner = record.get("inner")
    if inner:
        inner = dict(inner, bindings=[dict(b, oid=snmp_codec.oid_text(b["oid"]))
                                      for b in inner["bindings"]])
    return dict(record, inner=inner)


def command(sim, request):
    """The simulator's command line for the peer (printer_sim.py --module
    secext_peer); None for a command that is not the peer's."""
    peer = sim.secext
    cmd = request.get("cmd")
    if cmd == "secext_d4":
        peer.set_d4(bytes.fromhex(request["request"]), bytes.fromhex(request["reply"]),
                    request.get("raw", False))
    elif cmd == "secext_fault":
        peer.fault(request["target"], request["kind"], request.get("count"))
    elif cmd == "secext_clear_faults":
        peer.clear_faults()
    elif cmd == "secext_password":
        peer.set_password(bytes.fromhex(request["value"]))
    elif cmd == "secext_zmauth":
        peer.set_zmauth(request.get("value"))
    elif cmd == "secext_clear":
        peer.clear()
    elif cmd == "secext_requests":
        return {"ok": True,
                "requests": printer_sim._jsonable([_with_oid_texts(r) for r in peer.requests()])}
    elif cmd == "secext_session":
        keys = peer.session_keys()
        return {"ok": True, "session": None if keys is None else printer_sim._jsonable(
            {"clientPoint": keys[0], "nonce": keys[1], "secret": keys[2]})}
    else:
        return None
    return {"ok": True}


def _unwrap_main(argv):
    parser = argparse.ArgumentParser(prog="secext_peer.py unwrap")
    parser.add_argument("--mac-key", default="")
    parser.add_argument("--cipher-key", default="")
    parser.add_argument("envelope")
    args = parser.parse_args(argv)
    try:
        fields = unwrap(bytes.fromhex(args.envelope), bytes.fromhex(args.mac_key),
                        bytes.fromhex(args.cipher_key))
    except EnvelopeError as e:
        print(json.dumps({"error": str(e)}))
        return 0
    print(json.dumps(printer_sim._jsonable(fields)))
    return 0


def _wrap_main(argv):
    parser = argparse.ArgumentParser(prog="secext_peer.py wrap")
    parser.add_argument("--client-id", required=True)
    parser.add_argument("--mode", type=int, choices=(0, 2), default=0)
    parser.add_argument("--mac-key", default="")
    parser.add_argument("--cipher-key", default="")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("payload")
    args = parser.parse_args(argv)
    print(wrap(bytes.fromhex(args.payload), bytes.fromhex(args.client_id),
               MODE_2 if args.mode == 2 else MODE_0, bytes.fromhex(args.mac_key),
               bytes.fromhex(args.cipher_key), args.status).hex())
    return 0


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv[:1] == ["unwrap"]:
        return _unwrap_main(argv[1:])
    if argv[:1] == ["wrap"]:
        return _wrap_main(argv[1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
