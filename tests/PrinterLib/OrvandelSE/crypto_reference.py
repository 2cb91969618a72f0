"""Reference results of python3-cryptography for the wrapper's tests, an
implementation independent of the agent's. Hexadecimal in and out:

    crypto_reference.py hmac KEY DATA            -> MAC
    crypto_reference.py cbc KEY IV DATA          -> ciphertext (no padding)
    crypto_reference.py cfb KEY IV DATA          -> ciphertext (CFB-128)
    crypto_reference.py ecdh POINT               -> own point and shared secret

An empty value is written as "-". Run with Debian's /usr/bin/python3.
"""

import sys

from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def encrypt(mode, key, data):
    encryptor = Cipher(algorithms.AES(key), mode).encryptor()
    return encryptor.update(data) + encryptor.finalize()


def main(argv):
    command, args = argv[1], [unhex(a) for a in argv[2:]]
    if command == "hmac":
        mac = hmac.HMAC(args[0], hashes.SHA256())
        mac.update(args[1])
        print(mac.finalize().hex())
    elif command == "cbc":
        print(encrypt(modes.CBC(args[1]), args[0], args[2]).hex())
    elif command == "cfb":
        print(encrypt(modes.CFB(args[1]), args[0], args[2]).hex())
    elif command == "ecdh":
        own = ec.generate_private_key(ec.SECP256R1())
        peer = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), args[0])
        point = own.public_key().public_bytes(Encoding.X962, PublicFormat.UncompressedPoint)
        print(point.hex(), own.exchange(ec.ECDH(), peer).hex())
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
